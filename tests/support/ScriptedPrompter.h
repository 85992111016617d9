#pragma once
// Scripted answers for message boxes, input boxes and file dialogs, shared by the
// core and the window tests. With no answer left a message box answers as the
// silent default does (Ok, or No to a question), an input box and a file dialog
// are cancelled. Everything asked is recorded.
#include <deque>
#include <string>
#include <vector>

#include "Platform.h"

class TScriptedPrompter : public TPrompter {
public:
    TScriptedPrompter() { previous_ = SetPrompter(this); }
    ~TScriptedPrompter() override { SetPrompter(previous_); }
    TScriptedPrompter(const TScriptedPrompter&) = delete;
    TScriptedPrompter& operator=(const TScriptedPrompter&) = delete;

    TAnswer Message(const std::string& text, const std::string& caption, TButtons buttons) override {
        messages.push_back(text);
        captions.push_back(caption);
        if (answers.empty()) return buttons == TButtons::Ok ? TAnswer::Ok : TAnswer::No;
        const TAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    bool InputQuery(const std::string&, const std::string& prompt, std::string& value) override {
        prompts.push_back(prompt);
        proposals.push_back(value);
        if (inputs.empty()) return false;
        value = inputs.front();
        inputs.pop_front();
        return true;
    }
    bool OpenFileName(const std::string&, const std::string&, const std::string& folder, std::string& path) override {
        ++openDialogs;
        openProposals.push_back(path);
        openFolders.push_back(folder);
        if (openAnswers.empty()) return false;
        path = openAnswers.front();
        openAnswers.pop_front();
        return !path.empty();
    }
    bool SaveFileName(const std::string&, const std::string&, const std::string&, const std::string&,
                      std::string& path) override {
        ++saveDialogs;
        if (saveAnswers.empty()) return false;
        path = saveAnswers.front();
        saveAnswers.pop_front();
        return !path.empty();
    }

    std::deque<TAnswer> answers;
    std::deque<std::string> inputs;                  // each one answers an input box with Ok
    std::deque<std::string> openAnswers, saveAnswers;  // "" cancels
    std::vector<std::string> messages, captions, prompts, proposals;
    std::vector<std::string> openProposals, openFolders;  // what each open dialog was opened on
    int openDialogs = 0, saveDialogs = 0;

private:
    TPrompter* previous_ = nullptr;
};
