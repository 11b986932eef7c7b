/*
 * Holds an exclusive flock on each folder through an open descriptor kept in Fds_; closing the
 * descriptors, by Release or the destructor, gives the locks up. Take drops earlier locks before
 * it starts.
 */
#include "settings/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace qfb {

TFolderLock::~TFolderLock() { Release(); }

void TFolderLock::Release() {
  for (int fd : Fds_) close(fd);
  Fds_.clear();
}

bool TFolderLock::Take(const std::vector<std::string>& folders) {
  Release();
  Busy_.clear();
  std::vector<std::pair<dev_t, ino_t>> held;
  for (const std::string& folder : folders) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Close-on-exec: a browser started from the reader must not keep the
    // lock after the reader has gone.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // Folders are compared by device and inode, as two paths may lead to one folder. A second
    // flock through a new descriptor would conflict with our own first one and look like another
    // holder.
    bool same = fstat(fd, &st) != 0;
    for (const auto& [dev, ino] : held) same = same || (dev == st.st_dev && ino == st.st_ino);
    if (same) {
      close(fd);
      continue;
    }
    int rc;
    do rc = flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
      Fds_.push_back(fd);
      held.emplace_back(st.st_dev, st.st_ino);
      continue;
    }
    // Read before close, which may change errno.
    const bool busy = errno == EWOULDBLOCK;
    close(fd);
    if (busy) {
      Release();
      Busy_ = folder;
      return false;
    }
  }
  return true;
}

std::vector<std::string> FoldersToLock(const TProgramFiles& files) {
  return {files.ConfigDir, files.CacheDir};
}

}  // namespace qfb
