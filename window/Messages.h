// Every message the main window shows, worded in this one place, and the
// message boxes behind a small interface so that tests can record them
// instead of waiting for a click.
#pragma once

#include <QString>
#include <filesystem>

#include "Result.h"

class QWidget;

namespace vantrel {

// A slot list as messages and screen readers name it: "Armor, slot 4",
// after its frame's caption.
QString SlotName(const SlotRef& slot);

// Why a file could not be opened, or a state not saved, and what to do.
QString LoadProblemText(const Error& error);
QString SaveProblemText(const Error& error);
// The question when the file changed on disk after it was read: what
// happened, and what each answer does.
// `replaced`: the path names another file than the one that was read;
// `afterFailedSave`: the last save into it stopped part of the way, so
// the change may be this program's own.
QString ChangedOnDiskText(const std::filesystem::path& path, bool replaced = false, bool afterFailedSave = false);

class Messages {
public:
    virtual ~Messages() = default;
    // The state was written to its file.
    virtual void Saved(QWidget* owner) = 0;
    // Loading or saving failed; `text` says why and what to do.
    virtual void Problem(QWidget* owner, const QString& text) = 0;
    // Asks `text`; true for Overwrite, false for Cancel.
    virtual bool AskOverwrite(QWidget* owner, const QString& text) = 0;
};

// Modal message boxes, waiting until dismissed: one OK button, or for the
// question Overwrite and Cancel, Cancel the default for Return and Escape.
class BoxMessages final : public Messages {
public:
    void Saved(QWidget* owner) override;
    void Problem(QWidget* owner, const QString& text) override;
    bool AskOverwrite(QWidget* owner, const QString& text) override;
};

}  // namespace vantrel
