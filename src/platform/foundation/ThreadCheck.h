#pragma once
// ORV_DCHECK_MAIN_THREAD() marks an entry point that must run on the main thread (the thread of
// RunLoop::main()): UI objects, the request engine, the download manager, the event bus. Such
// state has no locks, so a call from a worker is a data race that shows up later and elsewhere,
// if at all; the check makes it fail at the call instead. Debug and sanitizer builds check, and
// on a call from another thread write the place to standard error and abort. Release builds
// (NDEBUG) compile it to nothing.
//
// Thread-safety: any thread (that is the point).

#if !defined(NDEBUG) || defined(ORV_THREAD_CHECKS)
#define ORV_THREAD_CHECKS_ON 1
#define ORV_DCHECK_MAIN_THREAD() ::orv::detail::checkMainThread(__FILE__, __LINE__, __func__)
#else
#define ORV_THREAD_CHECKS_ON 0
#define ORV_DCHECK_MAIN_THREAD() static_cast<void>(0)
#endif

namespace orv::detail {

// Aborts, after saying where, when the caller is not on the main thread.
void checkMainThread(const char* file, int line, const char* function);

}  // namespace orv::detail
