// Saving a file the user names, the same way for every save of the window: the dialog, the type
// that a typed extension decides, the refusal of a file it may not replace (before any
// question), the question before replacing, and the write through a new file beside it.
#pragma once

#include <QString>
#include <string>

#include "app/desktop.h"

class QWidget;

namespace app {

class TSaveFlow {
public:
    TSaveFlow(TDesktop& desktop, QWidget* parent) : desktop_(desktop), parent_(parent) {}

    // Shows the save dialog; on OK the type the name's extension names is taken as chosen (the
    // dialog opens on it next time). False when cancelled.
    bool Choose(const FileDialogRequest& request, FileDialogState& state) const;
    // The chosen file's bytes when it may be written: raises "ﾌｧｲﾙ %s を作成できません" for a
    // file it may not replace; asks before replacing one that exists (empty when not asked to).
    std::string Confirm(const FileDialogState& state) const;
    // Replaces the file at path with bytes, or raises as Confirm does.
    static void Write(const std::string& path, const std::string& bytes);

private:
    TDesktop& desktop_;
    QWidget* parent_;
};

}  // namespace app
