#pragma once

#include <QCoroTask>

// Permission to record the microphone. The desktop's sound server gives
// every program of the user its inputs and has no question to ask, so the
// answer is always yes.
namespace RecordPermission {

QCoro::Task<bool> request();

} // namespace RecordPermission
