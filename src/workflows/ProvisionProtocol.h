#pragma once
// How provisioning talks to its workers: one worker process per device
// ("nconfig-cli provision-device"), which runs the device's steps and reports
// them as JSON lines on its standard output; the runner (TProvisionRunner)
// answers on the worker's standard input. One object per line.
//
// Worker to runner:
//   {"step":"connecting","progress":0}          a step begins; progress 0-100 of the whole
//   {"step":"reading","progress":23}            the same step, further on
//   {"identity":{"model":"Dev: N20D","serial":"000123456","version":"Ver: 1.27","imei":"..."}}
//                                               the status query answered; the worker
//                                               then waits for the runner's answer
//   {"result":"ok","reason":"","changed":3,"verified":true}
//                                               the last line: "ok", "failed" or "skipped"
// Runner to worker, after the identity:
//   {"values":[["010","1A01"],["100","Bakery"]]} go on, with these values (maybe none)
//   {"skip":"REASON"}                           leave the device as it is
//   {"refuse":"REASON"}                         fail it, leaving it as it is
// The runner closes the worker's standard input to stop it: the worker ends
// the exchange under way, reports what it reached and ends.
//
// Values travel as JSON text; in the worker they become the device's 8-bit
// code page again, as every text of the tool does.

namespace ProvisionProtocol {

// The internal command of nconfig-cli that runs one device.
inline constexpr const char* kWorkerCommand = "provision-device";

inline constexpr const char* kStep = "step";
inline constexpr const char* kProgress = "progress";
inline constexpr const char* kIdentity = "identity";
inline constexpr const char* kModel = "model";
inline constexpr const char* kSerial = "serial";
inline constexpr const char* kVersion = "version";
inline constexpr const char* kImei = "imei";
inline constexpr const char* kResult = "result";
inline constexpr const char* kReason = "reason";
inline constexpr const char* kChanged = "changed";
inline constexpr const char* kVerified = "verified";
inline constexpr const char* kValues = "values";
inline constexpr const char* kSkip = "skip";
inline constexpr const char* kRefuse = "refuse";

// Steps, in order.
inline constexpr const char* kConnecting = "connecting";
inline constexpr const char* kReading = "reading";
inline constexpr const char* kWriting = "writing";
inline constexpr const char* kVerifying = "verifying";

// Results.
inline constexpr const char* kOk = "ok";
inline constexpr const char* kFailed = "failed";
inline constexpr const char* kSkipped = "skipped";

} // namespace ProvisionProtocol
