// A desktop for the window tests: file dialogs answered from a queue, messages and beeps
// recorded, a fixed day and screen, a viewer and a report font that may be missing.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <deque>
#include <utility>
#include <vector>

#include "app/desktop.h"

class TFakeDesktop : public app::TDesktop {
public:
    struct Choice {
        QString Path;  // empty: the dialog is cancelled
        int FilterIndex = 0;
        bool Option = false;  // the request's check box ticked (live only under its type)
    };
    std::deque<Choice> Choices;
    std::deque<QString> Folders;                            // ChooseFolder; empty: cancelled
    QStringList FolderStarts;                               // where each folder chooser started
    std::deque<bool> Answers;                               // Ask; an empty queue answers No
    std::vector<std::pair<QString, Icon>> Messages;         // every message box, in order
    std::vector<app::FileDialogRequest> Dialogs;            // every file dialog shown
    std::vector<app::FileDialogState> DialogStatesShown;    // the state each one opened with
    QStringList Questions;
    QStringList Opened;
    int Beeps = 0;
    bool ViewerShows = true;  // whether the desktop has a program for the help file
    bool ReportFont = true;   // whether IPAGothic is installed
    std::string Day = "1999/03/31";
    QRect Screen{0, 0, 1024, 768};

    bool ChooseFile(QWidget*, const app::FileDialogRequest& request,
                    app::FileDialogState& state) override {
        Dialogs.push_back(request);
        DialogStatesShown.push_back(state);
        if (Choices.empty()) return false;
        const Choice choice = Choices.front();
        Choices.pop_front();
        if (choice.Path.isEmpty()) return false;
        state.FilePath = choice.Path;
        state.FilterIndex = choice.FilterIndex;
        state.OptionChecked = choice.Option && !request.Option.isEmpty() &&
                              (request.OptionType < 0 || request.OptionType == choice.FilterIndex);
        if (request.Save) state.DefaultSuffix = app::SaveTypeSuffix(request, choice.FilterIndex);
        return true;
    }
    bool ChooseFolder(QWidget*, const QString&, QString& folder) override {
        FolderStarts << folder;
        if (Folders.empty()) return false;
        const QString chosen = Folders.front();
        Folders.pop_front();
        if (chosen.isEmpty()) return false;
        folder = chosen;
        return true;
    }
    void ShowMessage(QWidget*, const QString& text, Icon icon) override {
        Messages.emplace_back(text, icon);
    }
    bool Ask(QWidget*, const QString& text) override {
        Questions << text;
        if (Answers.empty()) return false;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    void Beep() override { ++Beeps; }
    void OpenWithViewer(QWidget*, const QString& path,
                        std::function<void(bool shown)> outcome) override {
        Opened << path;
        outcome(ViewerShows);
    }
    bool HasReportFont() override { return ReportFont; }
    std::string Today() override { return Day; }
    QRect ScreenGeometry() override { return Screen; }
};
