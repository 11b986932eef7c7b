#pragma once
// One reader at a time on the program's folders, whatever display it runs
// on: two readers on one folder would share the download file, mix their
// boards in the cache and overwrite each other's settings. The lock is the
// system's (flock on the folder itself): it goes with the process however
// the process ends, and leaves no file behind.
#include <string>
#include <vector>

#include "settings/ProgramFiles.h"

namespace qfb {

class TFolderLock final {
 public:
  TFolderLock() = default;
  ~TFolderLock();
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

  // Locks every folder (made first when missing; the same folder named
  // twice is locked once). False when another holder has one of them:
  // nothing is held then, and Busy() names that folder. A folder that
  // cannot be opened or locked at all (a file system without locks) is let
  // be: nothing could stop a second reader there anyway.
  bool Take(const std::vector<std::string>& folders);
  void Release();
  const std::string& Busy() const { return Busy_; }

 private:
  std::vector<int> Fds_;
  std::string Busy_;
};

// The folders a reader writes into: its settings and its cache.
std::vector<std::string> FoldersToLock(const TProgramFiles& files);

}  // namespace qfb
