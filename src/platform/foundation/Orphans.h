#pragma once
// The orphans this process takes in. Once takeInOrphans() has run, a process below this one
// whose parent ends before it comes to this one (a child subreaper) rather than to the system's
// first process, and a thread of this module reaps those of them that end: nobody else waits
// for them, and each would otherwise stay a zombie until this process ends.
//
// Whoever starts a child waits for it by its id (the toolkit's child watches, the program's own
// threads, its end), and a child reaped by anyone else would be lost to them. So the thread
// reaps only children that no code of this process started, known by where they are:
//   - in a process namespace below this process's own (nothing here starts a process in a new
//     namespace itself: the inner processes of a web page's sandbox are the sandbox's), or
//   - in a session that is neither this process's nor one the child leads (a child this process
//     starts stays in its session unless it makes one of its own, and the other members of a
//     session are the descendants of its leader).
// A program this process hands work to and leaves running (the desktop's opener) starts in a
// session of its own, so that what it leaves behind is reaped too when it ends here.
// The thread looks once a second, and only when some child has ended; it allocates nothing, so
// that a fork on another thread never finds the allocator held by it.
//
// Thread-safety: any thread.
#include <mutex>
#include <string>

namespace orv {

// From now on this process takes in the orphans below it and reaps those that end. Idempotent.
// False (with why) when the kernel does not let it take them in.
bool takeInOrphans(std::string* error = nullptr);

// While one lives, no orphan is reaped: for the code that kills processes of its own and then
// waits for them by their ids, so that an id it waits for is never one reaped and given again
// meanwhile.
class OrphanReapingPause {
public:
    OrphanReapingPause();
    ~OrphanReapingPause();
    OrphanReapingPause(const OrphanReapingPause&) = delete;
    OrphanReapingPause& operator=(const OrphanReapingPause&) = delete;

private:
    std::unique_lock<std::mutex> held_;
};

}  // namespace orv
