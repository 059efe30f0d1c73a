#include "app/save_flow.h"

#include <QFileInfo>

#include "app/shown_text.h"
#include "engine/texts.h"
#include "files/refusal.h"
#include "files/replace_file.h"

namespace app {

bool TSaveFlow::Choose(const FileDialogRequest& request, FileDialogState& state) const {
    if (!desktop_.ChooseFile(parent_, request, state)) return false;
    // An offered type's extension typed with the name decides, whatever type was shown.
    state.FilterIndex = SaveTypeOfName(request, state.FilePath, state.FilterIndex);
    state.DefaultSuffix = SaveTypeSuffix(request, state.FilterIndex);
    return true;
}

std::string TSaveFlow::Confirm(const FileDialogState& state) const {
    const std::string path = PathBytes(state.FilePath);
    // Read-only, not a regular file, another user's, or reached through another user's link:
    // refused before any question.
    files::Blocker blocker;
    if (!files::MayReplace(path, &blocker))
        throw files::RefusedWrite(engine::text::CannotCreate(), path, blocker);
    if (QFileInfo::exists(state.FilePath)) {
        // The filter "*.log" puts the source logs one click away: replace only when asked.
        const QString question =
            QStringLiteral("%1 は既にあります。\n置き換えますか?").arg(state.FilePath);
        if (!desktop_.Ask(parent_, question)) return std::string();
    }
    return path;
}

void TSaveFlow::Write(const std::string& path, const std::string& bytes) {
    files::Blocker blocker;
    if (!files::WriteFileReplacing(path, bytes, &blocker))
        throw files::RefusedWrite(engine::text::CannotCreate(), path, blocker);
}

}  // namespace app
