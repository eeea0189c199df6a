#pragma once
// Answers the workbench's dialogs instead of a person: each dialog the
// dialog service is about to show must match the next expected one (title,
// text, buttons); the expectation may act on the dialog first (type into a
// field, toggle a box, press a key) and then answers it. A dialog nobody
// expected is reported and closed, so nothing waits for a person.
#include "dialogs/DialogService.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

struct DialogMatcher {
    QString title;        // a part of the title; empty matches any
    QString text;         // a part of the text; empty matches any
    QStringList buttons;  // exactly these captions ('&' ignored); empty matches any
    bool Matches(const DialogRequest& request) const;
};

// What an expectation does to a form before it answers: "type NAME=TEXT",
// "check NAME=on|off", "key K", "choose NAME=TEXT" (a radio button or check
// box by object name; a combo box's item by text), "shot FILE" (a PNG of the
// dialog as it is laid out), "show" (the form as the actions so far left it,
// through onShow).
struct DialogAction {
    enum Kind { Type, Check, Key, Choose, Shot, Show } kind;
    QString target, value;
};

struct ExpectedDialog {
    DialogMatcher match;
    std::vector<DialogAction> actions;
    DialogAnswer answer;
};

class DialogAnswerer {
public:
    // Installs itself as the dialog service's hook; the destructor removes it.
    DialogAnswerer();
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    DialogAnswerer& Expect(ExpectedDialog expected);
    DialogAnswerer& Expect(const DialogMatcher& match, const QString& button);
    // Called for a dialog that matches nothing expected (it is then closed).
    std::function<void(const QString& description)> onUnexpected;
    // Called for every dialog seen, with what a user saw and did.
    std::function<void(const QString& line)> onSeen;
    // Called with every dialog before it is matched (to show its contents).
    std::function<void(const DialogRequest& request)> onRequest;
    // Called by a "show" action with the form as it is then.
    std::function<void(QDialog& dialog)> onShow;

    bool AllAnswered() const { return expected_.empty(); }
    std::size_t Pending() const { return expected_.size(); }
    // Each dialog seen: "title | text | buttons -> answer".
    const QStringList& Seen() const { return seen_; }

    static QString Describe(const DialogRequest& request);
    // Applies an action to a form; false with `error` when its target is missing.
    static bool Apply(QDialog& dialog, const DialogAction& action, QString& error);

private:
    DialogAnswer Answer(const DialogRequest& request);
    std::deque<ExpectedDialog> expected_;
    QStringList seen_;
};
