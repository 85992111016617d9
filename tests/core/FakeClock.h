#pragma once
// Virtual time for protocol tests: sleeping advances the clock at once and
// records the sleeps; an optional hook runs on every sleep so a scripted
// peer can deliver bytes "while" the link waits, and another on every pump, as a
// timer or a click would run from inside a wait.
#include <functional>
#include <vector>

#include "Platform.h"

class TFakeClock : public TClock {
public:
    TFakeClock() { previous_ = InstallClock(this); }
    ~TFakeClock() override { InstallClock(previous_); }

    int64_t NowMs() override { return now; }
    void SleepMs(int ms) override {
        sleeps.push_back(ms);
        now += ms;
        if (onSleep) onSleep(now);
    }
    void ProcessMessages() override {
        ++pumps;
        if (onPump) onPump();
    }

    int64_t now = 0;
    int pumps = 0;
    std::vector<int> sleeps;
    std::function<void(int64_t)> onSleep;
    std::function<void()> onPump;

private:
    TClock* previous_ = nullptr;
};

// Scripted answers for message boxes and input boxes; with none left a message
// box answers as the silent default does (Ok, or No to a question).
class TScriptedPrompter : public TPrompter {
public:
    TScriptedPrompter() { previous_ = SetPrompter(this); }
    ~TScriptedPrompter() override { SetPrompter(previous_); }

    TAnswer Message(const std::string& text, const std::string& caption, TButtons buttons) override {
        messages.push_back(text);
        captions.push_back(caption);
        if (answers.empty()) return buttons == TButtons::Ok ? TAnswer::Ok : TAnswer::No;
        TAnswer a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    bool InputQuery(const std::string&, const std::string& prompt, std::string& value) override {
        prompts.push_back(prompt);
        proposals.push_back(value);
        if (inputs.empty()) return false;
        value = inputs.front();
        inputs.erase(inputs.begin());
        return true;
    }

    std::vector<TAnswer> answers;
    std::vector<std::string> inputs;  // each one answers an input box with Ok
    std::vector<std::string> messages, captions, prompts, proposals;

private:
    TPrompter* previous_ = nullptr;
};
