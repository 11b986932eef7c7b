#pragma once
// The engine thread that runs every transfer of every batch on one libcurl
// multi handle, so that connections are kept and shared.
#include <memory>

#include "net/HttpTransfer.h"

namespace qfb::detail {

// The transfer starts; an engine already shut down answers at once that no
// response came.
void SubmitTransfer(const std::shared_ptr<TTransfer>& t);
// Its connection is not reused.
void CancelTransfer(const std::shared_ptr<TTransfer>& t);
// A transfer held while its caller fell behind goes on.
void ResumeTransfer(const std::shared_ptr<TTransfer>& t);

}  // namespace qfb::detail
