// libFuzzer target: the input is a script of calls to the content file
// system's entry points (opens in every mode, reads, getc, seeks in every
// origin and past both ends, tell, size, write-side calls, closes, handles
// never issued or already closed, searches, status queries, local copies,
// mounting and unmounting in between) over a pool of whole and damaged
// archives and loose files. After every call the results are compared with
// a simple model of the file system (fuzz/fsapi/model.h).
#include "fuzz/fsapi/model.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    using namespace fsfuzz;
    ScriptSession session;
    World world(true);
    FsModel model(world, 0);
    const std::vector<FsModel*> models = {&model};
    FuzzedDataProvider input(pData, nSize);
    while (input.remaining_bytes() > 0)
    {
        const Command command = Command::Decode(input);
        if (command.eOp == Command::MOUNT)
            RunMountCommand(world, models, command);
        else
            model.Run(command);
    }
    model.CloseEverything();
    return 0;
}
