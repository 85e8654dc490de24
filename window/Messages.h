// Every message the main window shows, worded in this one place, and the
// message boxes behind a small interface so that tests can record them
// instead of waiting for a click.
#pragma once

#include <QString>

#include "Result.h"

class QWidget;

namespace vantrel {

// Why a file could not be opened, or a state not saved, and what to do.
QString LoadProblemText(const Error& error);
QString SaveProblemText(const Error& error);

class Messages {
public:
    virtual ~Messages() = default;
    // The state was written to its file.
    virtual void Saved(QWidget* owner) = 0;
    // Loading or saving failed; `text` says why and what to do.
    virtual void Problem(QWidget* owner, const QString& text) = 0;
};

// Modal message boxes with one OK button, waiting until dismissed.
class BoxMessages final : public Messages {
public:
    void Saved(QWidget* owner) override;
    void Problem(QWidget* owner, const QString& text) override;
};

}  // namespace vantrel
