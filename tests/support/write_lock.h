#pragma once
// A folder or file the running user can no longer write, for as long as the object lives: its
// write bits cleared for an ordinary user, and for root, whom mode bits do not stop, the
// immutable flag (as `chattr +i`). `locked()` answers only after a real write attempt was
// refused (a file created in a folder, a file opened for writing), so a test never passes on
// a lock that did not hold; a test skips when it is false.

#include <filesystem>
#include <string>

namespace support {

class WriteLock {
  public:
    explicit WriteLock(std::filesystem::path path);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    bool locked() const { return locked_; }
    // Why the lock does not hold, for the skip message.
    const std::string& why_not() const { return why_not_; }

  private:
    std::filesystem::path path_;
    bool immutable_ = false;
    unsigned old_mode_ = 0;
    bool locked_ = false;
    std::string why_not_;
};

}  // namespace support
