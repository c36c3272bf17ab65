/*
 * Labels the calling thread, cutting the name because Linux rejects longer ones outright.
 */
#include "platform/thread/thread_name.h"

#include <pthread.h>

#include <string>

namespace platform::thread {

void set_current_name(std::string_view name) {
    std::string cut(name.substr(0, 15));
    ::pthread_setname_np(::pthread_self(), cut.c_str());
}

}  // namespace platform::thread
