#pragma once
// The validators a cached board or topic came with (its ETag and date),
// kept beside it for a conditional request.
#include <string>

namespace qfb {

// Empty values when there is no side file or it cannot be read.
void ReadValidators(const std::string& cacheFile, std::string& etag, std::string& modified);
// No side file when there is nothing to keep or a value could end a header
// line.
void WriteValidators(const std::string& cacheFile, const std::string& etag,
                     const std::string& modified);

}  // namespace qfb
