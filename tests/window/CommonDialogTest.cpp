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
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QUrl>
#include <filesystem>
#include <pwd.h>
#include <set>
#include <string>
#ifdef __linux__
#include <sys/inotify.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include "StateFixture.h"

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
    explicit ScriptedChooser(std::optional<std::filesystem::path> answer) : answer_(std::move(answer)) {}
    std::optional<std::filesystem::path> ChooseFileToOpen(QWidget* owner, const OpenRequest& request) override {
        owner_ = owner;
        request_ = request;
        return answer_;
    }
    std::optional<std::filesystem::path> answer_;
    QWidget* owner_ = nullptr;
    OpenRequest request_;
};

// The owner, the filter, and where the dialog starts: the file last
// opened's folder, with the first entry that lists that file selected.
TEST(CommonDialogTest, ShowOpenPassesOwnerAndFilterAndLeavesFileNameToTheCaller) {
    auto chooser = std::make_unique<ScriptedChooser>("/states/b.zs1");
    ScriptedChooser* seen = chooser.get();
    CommonDialog dialog(std::move(chooser));
    dialog.SetFilter(QStringLiteral("Zsnes Save State|*.zs*|Text|*.txt;*.TXT|All|*|"));
    dialog.SetFileName("/states/a.txt");
    QWidget owner;

    EXPECT_EQ(dialog.ShowOpen(&owner), std::filesystem::path("/states/b.zs1"));
    EXPECT_EQ(seen->owner_, &owner);
    EXPECT_EQ(seen->request_.nameFilter, QStringLiteral("Zsnes Save State (*.zs*);;Text (*.txt *.TXT);;All (*)"));
    EXPECT_EQ(seen->request_.selectedFilter, QStringLiteral("Text (*.txt *.TXT)"));
    EXPECT_EQ(seen->request_.folder, std::filesystem::path("/states"));
    EXPECT_EQ(dialog.FileName(), "/states/a.txt");

    seen->answer_ = std::nullopt;
    EXPECT_FALSE(dialog.ShowOpen(&owner).has_value());
    EXPECT_EQ(dialog.FileName(), "/states/a.txt");
}

TEST(CommonDialogTest, StartsWithAnEmptyFileName) {
    CommonDialog dialog(std::make_unique<ScriptedChooser>(std::nullopt));
    EXPECT_TRUE(dialog.FileName().empty());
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
        const auto chosen = chooser.ChooseFileToOpen(&owner, {QStringLiteral("Zsnes Save State (*.zs*)"), {}, {}});
        EXPECT_TRUE(inspected);
        // Once it is gone, the owner takes clicks again.
        QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, probe->geometry().center());
        EXPECT_TRUE(probe->isChecked());
        probe->setChecked(false);
        if (accept)
            EXPECT_EQ(chosen, std::filesystem::path(path.toStdString()));
        else
            EXPECT_FALSE(chosen.has_value());
    }
}

// The emulators' state folders, as the README names them, under the home;
// the sidebar of the real dialog lists those the machine has, and only
// those, and the dialog starts in the folder and the entry it is given.
TEST(DialogFileChooserTest, TheSidebarListsTheStateFoldersThatExist) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::filesystem::path home = qEnvironmentVariable("HOME").toStdString();
    std::error_code error;
    ASSERT_FALSE(std::filesystem::equivalent(home, user->pw_dir, error)) << "ctest gives each test a home of its own";
    const std::vector<std::string> all{".config/retroarch/states", ".var/app/org.libretro.RetroArch/config/retroarch/states",
                                       ".snes9x/savestate", ".snes9x/snapshots", ".config/Mesen2/SaveStates", ".zsnes",
                                       "Emulation/Super Famicom"};
    // Some folders, a parent without its states folder, and a file where a folder would be.
    const std::set<std::string> made{".config/retroarch/states", ".snes9x/snapshots", "Emulation/Super Famicom"};
    for (const std::string& folder : made) std::filesystem::create_directories(home / folder);
    vantrel::testing::WriteAll(home / ".zsnes", {1});

    QWidget owner;
    owner.show();
    std::set<std::string> listed;
    QString startedIn, selected;
    test::WhenModalAppears([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        startedIn = dialog->directory().absolutePath();
        selected = dialog->selectedNameFilter();
        for (const QUrl& url : dialog->sidebarUrls())
            for (const std::string& folder : all)
                if (url.toLocalFile() == QString::fromStdString((home / folder).string())) listed.insert(folder);
        dialog->reject();
    });
    const QString snes9x = QStringLiteral("Snes9x Save State (*.000)");
    EXPECT_FALSE(DialogFileChooser()
                     .ChooseFileToOpen(&owner, {QStringLiteral("Zsnes Save State (*.zs*);;") + snes9x, snes9x,
                                                home / ".snes9x/snapshots"})
                     .has_value());
    EXPECT_EQ(listed, made);
    EXPECT_EQ(startedIn.toStdString(), (home / ".snes9x/snapshots").string());
    EXPECT_EQ(selected, snes9x);
    for (const char* top : {".config/retroarch", ".snes9x", "Emulation", ".zsnes"}) std::filesystem::remove_all(home / top);
}

#ifdef __linux__
// The names of the files in the folder watched by `watch` that were opened
// since the last call; one inotify event each.
std::set<std::string> OpenedNames(int watch) {
    std::set<std::string> names;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0) names.insert(event->name);
            at += sizeof(inotify_event) + event->len;
        }
    return names;
}

// The real dialog lists a folder of states, one of them a pipe, with icons
// and types decided by name: it opens none of the files, so a pipe without
// a writer, or a stalled mount, cannot hold the listing up.
TEST(DialogFileChooserTest, ListsAFolderWithoutOpeningItsFiles) {
    const vantrel::testing::TempDir dir;
    // Content a file's type could be read from, under an extension no type claims.
    const vantrel::testing::Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    dir.Write("slot.zs1", png);
    dir.Write("picture.zsq", png);
    ASSERT_EQ(mkfifo((dir.path() / "pipe.zs2").c_str(), 0600), 0);
    const QString folder = QString::fromStdString(dir.path().string());

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_OPEN), 0);

    QWidget owner;
    owner.show();
    bool listed = false;
    test::WhenModalAppears([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_NE(dynamic_cast<const NameOnlyIconProvider*>(dialog->iconProvider()), nullptr);
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        dialog->setDirectory(folder);
        // Loaded: the icon and type of every file have been decided.
        listed = QTest::qWaitFor([&] { return loaded.contains({folder}); });
        // The pipe is not among the rows (Qt leaves system files out of the
        // list), but its icon and type were asked for all the same.
        const QModelIndex parent = model->index(folder);
        QStringList names, types;
        for (int row = 0; row < model->rowCount(parent); ++row) {
            names << model->data(model->index(row, 0, parent)).toString();
            (void)model->data(model->index(row, 0, parent), Qt::DecorationRole);
            types << model->data(model->index(row, 2, parent)).toString();
        }
        EXPECT_TRUE(names.contains(QStringLiteral("slot.zs1")) && names.contains(QStringLiteral("picture.zsq")))
            << names.join(QStringLiteral(", ")).toStdString();
        EXPECT_FALSE(types.contains(QStringLiteral("PNG image"))) << types.join(QStringLiteral(", ")).toStdString();
        dialog->reject();
    });
    EXPECT_FALSE(DialogFileChooser().ChooseFileToOpen(&owner, {QStringLiteral("Zsnes Save State (*.zs*)"), {}, {}}).has_value());
    EXPECT_TRUE(listed);
    EXPECT_EQ(OpenedNames(watch), std::set<std::string>{});
    close(watch);
}
#endif  // __linux__: inotify tells which files were opened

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
    ASSERT_EQ(DialogFileChooser().ChooseFileToOpen(&owner, {QStringLiteral("Zsnes Save State (*.zs*)"), {}, {}}),
              std::filesystem::path(path.toStdString()));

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
