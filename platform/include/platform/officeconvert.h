// Converting documents with LibreOffice run headless: the Word and Write documents the output
// browser opens and the Word documents it writes.
#pragma once
#include <functional>
#include <string>

namespace plat {

// The converter program: ORVANTIS_OFFICE_COMMAND when set, else "soffice" on PATH. True when it is
// there to be started.
bool OfficeConverterAvailable();

enum class OfficeResult { kDone, kNotStarted, kFailed, kTimedOut, kCancelled };

// Converts a document (its bytes and a file name whose extension tells its kind) into `format`, the
// converter's output filter ("rtf", "doc:MS Word 97", ...) whose file ends in `outputExtension`.
// The converter is started without a shell, in a private folder of the run (mode 0700) that holds
// a copy of the input and a profile of its own, so that it never touches the user's profile and
// runs side by side do not collide; it runs in a process group of its own. `waiting` is called
// about every 50 milliseconds with the time so far; when it returns false, or at the time limit,
// the whole process group is killed. The folder is removed however the run ends. kDone puts the
// converted bytes into `output`.
OfficeResult ConvertWithOffice(const std::string& input, const std::string& inputName, const std::string& format,
                               const std::string& outputExtension, int timeLimitMs,
                               const std::function<bool(int elapsedMs)>& waiting, std::string* output);

}  // namespace plat
