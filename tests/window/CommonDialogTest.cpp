// The open-file dialog layer: filter conversion, the path it keeps, and
// the real file dialog's settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

#include "CommonDialog.h"
#include "ModalHelper.h"

namespace vantrel {
namespace {

struct FilterCase {
    const char* name;
    const char* filter;
    const char* nameFilter;
};

class NameFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(NameFilterTest, TurnsPairsIntoQtNameFilters) {
    EXPECT_EQ(NameFilterFromFilter(QString::fromUtf8(GetParam().filter)).toStdString(), GetParam().nameFilter);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, NameFilterTest,
    ::testing::Values(FilterCase{"OnePair", "Zsnes Save State|*.zs*|", "Zsnes Save State (*.zs*)"},
                      FilterCase{"NoClosingBar", "Zsnes Save State|*.zs*", "Zsnes Save State (*.zs*)"},
                      FilterCase{"TwoPairs", "Text|*.txt|All|*.*|", "Text (*.txt);;All (*.*)"},
                      FilterCase{"TwoPatterns", "Pictures|*.bmp;*.png|", "Pictures (*.bmp *.png)"},
                      FilterCase{"DescriptionAlone", "Lonely|", ""},
                      FilterCase{"TrailingDescription", "Text|*.txt|Lonely", "Text (*.txt)"},
                      FilterCase{"EmptyPattern", "Empty||", ""}, FilterCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// Records what the dialog was asked and answers as told.
class ScriptedChooser final : public FileChooser {
public:
    explicit ScriptedChooser(std::optional<QString> answer) : answer_(std::move(answer)) {}
    std::optional<QString> ChooseFileToOpen(QWidget* owner, const QString& nameFilter) override {
        owner_ = owner;
        nameFilter_ = nameFilter;
        return answer_;
    }
    std::optional<QString> answer_;
    QWidget* owner_ = nullptr;
    QString nameFilter_;
};

TEST(CommonDialogTest, ShowOpenPassesOwnerAndFilterAndLeavesFileNameToTheCaller) {
    auto chooser = std::make_unique<ScriptedChooser>(QStringLiteral("/states/b.zs1"));
    ScriptedChooser* seen = chooser.get();
    CommonDialog dialog(std::move(chooser));
    dialog.SetFilter(QStringLiteral("Zsnes Save State|*.zs*|"));
    dialog.SetFileName(QStringLiteral("/states/a.zst"));
    QWidget owner;

    EXPECT_EQ(dialog.ShowOpen(&owner), QStringLiteral("/states/b.zs1"));
    EXPECT_EQ(seen->owner_, &owner);
    EXPECT_EQ(seen->nameFilter_, QStringLiteral("Zsnes Save State (*.zs*)"));
    EXPECT_EQ(dialog.FileName(), QStringLiteral("/states/a.zst"));

    seen->answer_ = std::nullopt;
    EXPECT_FALSE(dialog.ShowOpen(&owner).has_value());
    EXPECT_EQ(dialog.FileName(), QStringLiteral("/states/a.zst"));
}

TEST(CommonDialogTest, StartsWithAnEmptyFileName) {
    CommonDialog dialog(std::make_unique<ScriptedChooser>(std::nullopt));
    EXPECT_TRUE(dialog.FileName().isEmpty());
}

// The real dialog: modal to its owner, existing files only, the filter
// given, no title of its own; accepting gives the full path, cancelling nothing.
TEST(DialogFileChooserTest, RealDialogIsModalToItsOwnerAndTakesExistingFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("slot.zs3"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QWidget owner;
    auto* probe = new QCheckBox(QStringLiteral("probe"), &owner);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    for (const bool accept : {true, false}) {
        bool inspected = false;
        test::WhenModalAppears([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            inspected = true;
            EXPECT_EQ(dialog->parentWidget(), &owner);
            // While it is up, a click in the owner goes nowhere.
            QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, probe->geometry().center());
            EXPECT_FALSE(probe->isChecked());
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
            EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Zsnes Save State (*.zs*)")});
            if (accept) {
                // selectFile() leaves the name box alone while it has the focus.
                if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
                dialog->setDirectory(dir.path());
                dialog->selectFile(path);
                static_cast<QDialog*>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        DialogFileChooser chooser;
        const auto chosen = chooser.ChooseFileToOpen(&owner, QStringLiteral("Zsnes Save State (*.zs*)"));
        EXPECT_TRUE(inspected);
        // Once it is gone, the owner takes clicks again.
        QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, probe->geometry().center());
        EXPECT_TRUE(probe->isChecked());
        probe->setChecked(false);
        if (accept)
            EXPECT_EQ(chosen, path);
        else
            EXPECT_FALSE(chosen.has_value());
    }
}

// The dialog keeps its history (the folder last visited) in QtProject.conf.
// Every test has a home of its own: the file goes there, and the one in the
// user's own home, from the user database rather than $HOME, stays as it was.
TEST(DialogFileChooserTest, KeepsItsHistoryInTheTestsHomeNotTheUsers) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::filesystem::path usersHome = user->pw_dir;
    const std::filesystem::path home = qEnvironmentVariable("HOME").toStdString();
    const std::filesystem::path config = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
    std::error_code error;
    ASSERT_FALSE(std::filesystem::equivalent(home, usersHome, error))
        << "the tests run in the user's home " << home << "; ctest gives each a home of its own";
    ASSERT_EQ(config.parent_path(), home) << "the configuration folder " << config << " is outside the test's home";

    const std::filesystem::path ours = config / "QtProject.conf";
    const std::filesystem::path theirs = usersHome / ".config" / "QtProject.conf";
    std::filesystem::remove(ours, error);
    const bool theyHadOne = std::filesystem::exists(theirs);
    const auto theirTime = theyHadOne ? std::filesystem::last_write_time(theirs) : std::filesystem::file_time_type{};

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("slot.zs1"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QWidget owner;
    owner.show();
    test::WhenModalAppears([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        dialog->setDirectory(dir.path());
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
    ASSERT_EQ(DialogFileChooser().ChooseFileToOpen(&owner, QStringLiteral("Zsnes Save State (*.zs*)")), path);

    ASSERT_TRUE(std::filesystem::exists(ours)) << ours;
    const QSettings history(QString::fromStdString(ours.string()), QSettings::IniFormat);
    EXPECT_TRUE(history.value(QStringLiteral("FileDialog/lastVisited")).toString().contains(dir.path()))
        << history.value(QStringLiteral("FileDialog/lastVisited")).toString().toStdString();
    EXPECT_EQ(std::filesystem::exists(theirs), theyHadOne) << theirs;
    if (theyHadOne) {
        EXPECT_EQ(std::filesystem::last_write_time(theirs), theirTime) << theirs;
    }
}

}  // namespace
}  // namespace vantrel
