// Attributes for clang's thread-safety analysis (-Wthread-safety): which
// lock guards a field, which locks a function needs held, takes or gives
// back. They expand to nothing on other compilers; the clang build checks
// them.
#pragma once

#if defined(__clang__)
#define VELORAN_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define VELORAN_THREAD_ATTRIBUTE(x)
#endif

// A class whose objects are locks.
#define CAPABILITY(x) VELORAN_THREAD_ATTRIBUTE(capability(x))
// A class whose objects hold a lock from construction to destruction.
#define SCOPED_CAPABILITY VELORAN_THREAD_ATTRIBUTE(scoped_lockable)
// The field is read and written only with the lock held.
#define GUARDED_BY(x) VELORAN_THREAD_ATTRIBUTE(guarded_by(x))
// What the pointer (or smart pointer) points at is read and written only
// with the lock held.
#define PT_GUARDED_BY(x) VELORAN_THREAD_ATTRIBUTE(pt_guarded_by(x))
// The caller holds the locks on entry; they are still held on return.
#define REQUIRES(...) VELORAN_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// The function takes the locks and returns holding them.
#define ACQUIRE(...) VELORAN_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
// The function gives back locks the caller held.
#define RELEASE(...) VELORAN_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
// The caller must not hold the locks: the function takes them itself.
#define EXCLUDES(...) VELORAN_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// The function is left out of the analysis; every use says why.
#define NO_THREAD_SAFETY_ANALYSIS VELORAN_THREAD_ATTRIBUTE(no_thread_safety_analysis)
