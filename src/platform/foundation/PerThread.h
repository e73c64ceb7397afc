#pragma once
// One T per thread, made at its first use there and destroyed when the thread ends.
//
// A `thread_local` object with a destructor registers that destructor at its first use on
// each thread, under the dynamic loader's lock; a library loading on another thread holds that
// lock for the whole load (the network library's, at launch, for tens of milliseconds), so the
// first signed request or catalog read of a thread would wait for it. This registers with the
// threads library instead, which takes no lock of the loader.
//
// Thread-safety: each thread reaches only its own T.
#include <pthread.h>

namespace orv {

template <class T>
T& perThread() {
    static const pthread_key_t key = [] {
        pthread_key_t made;
        pthread_key_create(&made, [](void* object) { delete static_cast<T*>(object); });
        return made;
    }();
    thread_local T* mine = nullptr;  // a plain pointer: no destructor to register
    if (!mine) {
        mine = new T();
        pthread_setspecific(key, mine);
    }
    return *mine;
}

}  // namespace orv
