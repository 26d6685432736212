// libFuzzer target, the two-thread form of fsapi_fuzz (built under
// ThreadSanitizer in build/fuzz-tsan): each command of the script goes to
// one of two threads, which run at once on handles and searches of their
// own; mounting and unmounting run between those phases, while no other call
// runs, as games must do. Handle values are not predicted here (the threads
// take slots in any order); that no value is given out twice while open is.
// Local copies are left out: two threads copying to one path race on the
// disk, not in the library.
#include "fuzz/fsapi/model.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    using namespace fsfuzz;
    ScriptSession session;
    World world(false);
    FsModel first(world, 0);
    FsModel second(world, 1);
    const std::vector<FsModel*> models = {&first, &second};
    std::vector<Command> phase[2];
    auto runPhase = [&]() {
        std::thread other([&]() {
            for (const Command& command : phase[1])
                second.Run(command);
        });
        for (const Command& command : phase[0])
            first.Run(command);
        other.join();
        phase[0].clear();
        phase[1].clear();
    };
    FuzzedDataProvider input(pData, nSize);
    while (input.remaining_bytes() > 0)
    {
        const Command command = Command::Decode(input);
        if (command.eOp == Command::MOUNT)
        {
            runPhase();
            RunMountCommand(world, models, command);
        }
        else if (command.eOp != Command::LOCAL_COPY)
        {
            phase[command.nThread].push_back(command);
        }
    }
    runPhase();
    first.CloseEverything();
    second.CloseEverything();
    return 0;
}
