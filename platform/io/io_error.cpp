/*
 * Sorts an errno value into the kinds callers act on and joins the system's text with the number,
 * so ENOENT becomes not_found with "No such file or directory (os error 2)".
 */
#include "platform/io/io_error.h"

#include <cerrno>
#include <cstring>

namespace platform::io {

IoError from_errno(int err, std::size_t bytes_done) {
    ErrorKind kind = ErrorKind::other;
    switch (err) {
        // A socket with a receive or send time-out reports its expiry as EAGAIN, so it belongs
        // with ETIMEDOUT.
        case EAGAIN:
        case ETIMEDOUT:
            kind = ErrorKind::timed_out;
            break;
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case EHOSTUNREACH:
        case ENETUNREACH:
            kind = ErrorKind::not_found;
            break;
        case EACCES:
        case EPERM:
        case EBUSY:
            kind = ErrorKind::access_denied;
            break;
        case EIO:
        case EPIPE:
        case ECONNRESET:
        case ECONNABORTED:
        case ENOTCONN:
        case ESHUTDOWN:
            kind = ErrorKind::disconnected;
            break;
        // Unlisted values, ECONNREFUSED among them, stay other.
        default:
            break;
    }
    char buf[256];
    // The GNU strerror_r returns the text, which may or may not live in buf.
    const char* text = ::strerror_r(err, buf, sizeof buf);
    return IoError{kind, std::string(text) + " (os error " + std::to_string(err) + ")", bytes_done};
}

}  // namespace platform::io
