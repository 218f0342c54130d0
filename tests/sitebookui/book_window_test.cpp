// The site book window (File -> Site book…) in the real main window, on the
// SQLite book in each test's own data folder: the tree of sites and units
// after adds, edits and removes with the book's refusals; a unit's history
// newest first, filtered, with its release codes masked and its PINs only
// "changed"; two snapshots compared; find across the book; the book's
// location setting; and a double-click that logs on to the simulated unit
// over UDP, then a restore of a snapshot with the restore's questions.
#include <QAccessible>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "booksetting.h"
#include "remembered.h"
#include "savefile.h"
#include "session.h"
#include "shell_fixture.h"
#include "sitebook.h"
#include "sitebookwindow.h"
#include "unit_seed.h"
#include "unit_state.h"
#include "unitbackup.h"
#include "unitread.h"

using namespace shelltest;
using porv::BookUnit;
using porv::SiteBook;
using porv::SiteBookWindow;

namespace {

const QDateTime kMonday(QDate(2024, 6, 3), QTime(8, 30), Qt::UTC);

// A unit's content as a backup: records at 1000, 1020, ... named by `names`.
porv::UnitBackup Backup(const QList<QByteArray> &names, const QList<QByteArray> &phones, const QDateTime &taken,
                        const QByteArray &firstCode = "4711")
{
    porv::UnitBackup b;
    b.modelLine = "QX4-1000";
    b.memoryLimit = 0x9000;
    b.connection = QStringLiteral("udp 127.0.0.2");
    b.taken = taken;
    b.directory.emplace();
    b.tags.emplace();
    for (int i = 0; i < names.size(); ++i) {
        porv::BackupRecord r;
        r.addr = QByteArray::number(0x1000 + 0x20 * i, 16).toUpper();
        r.name = names.at(i);
        r.room = QByteArray::number(101 + i);
        r.phone = phones.value(i, "0123 4" + QByteArray::number(i));
        r.code1 = i == 0 ? firstCode : QByteArray("4711");
        b.directory->append(r);
    }
    b.tags->append(porv::BackupTag{"101", "0A1B2C3D4E"});
    return b;
}

// A double-click as the mouse makes it: press, release, then the second
// press as a double-click, and its release.
void DoubleClick(QWidget *w, const QPoint &at)
{
    const QPointF global = w->mapToGlobal(QPointF(at));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(at), global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
}

QStringList rowTexts(const QTreeWidgetItem *row)
{
    QStringList texts;
    for (int c = 0; c < row->columnCount(); ++c)
        texts.append(row->text(c));
    return texts;
}

// What a list shows, one line per row shown, its columns joined by " | ".
QStringList shownRows(const QTreeWidget *list)
{
    QStringList lines;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (!list->topLevelItem(r)->isHidden())
            lines.append(rowTexts(list->topLevelItem(r)).join(QStringLiteral(" | ")));
    return lines;
}

QTreeWidgetItem *rowHolding(const QTreeWidget *list, const QString &text, int column)
{
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        if (list->topLevelItem(r)->text(column).contains(text))
            return list->topLevelItem(r);
    return nullptr;
}

porv::DialogSeam::DialogScript Fill(std::function<void(QDialog &)> fill, const char *ok)
{
    return [fill, ok](QDialog &d) {
        fill(d);
        Click(d.findChild<QPushButton *>(QLatin1String(ok)));
    };
}

void Type(QDialog &d, const char *name, const QString &text)
{
    d.findChild<QLineEdit *>(QLatin1String(name))->setText(text);
}

void Choose(QDialog &d, const char *name, const QString &text)
{
    auto *box = d.findChild<QComboBox *>(QLatin1String(name));
    box->setCurrentIndex(box->findText(text));
}

// Every control a user reaches has an objectName and a name for a screen reader.
QStringList unnamedControls(QWidget &top)
{
    QStringList unnamed;
    for (QWidget *w : top.findChildren<QWidget *>()) {
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
            || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractItemView *>(w) || qobject_cast<QPlainTextEdit *>(w);
        // A view's header is read as part of its view.
        if (!control || qobject_cast<QHeaderView *>(w) || w->objectName().startsWith(QLatin1String("qt_")) || !w->parentWidget()
            || w->parentWidget()->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        if (w->objectName().isEmpty() || !a || a->text(QAccessible::Name).isEmpty())
            unnamed.append(QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()), w->objectName()));
    }
    return unnamed;
}

} // namespace

class BookWindow : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The configuration folder (the book's location) is the test's own.
        previousConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
        ports = QStringList{QStringLiteral("ttyS9")};
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        if (previousConfigHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", previousConfigHome);
    }

    // The book the window opens by default, opened by the test beside it.
    std::unique_ptr<SiteBook> defaultBook()
    {
        porv::BookResult<std::unique_ptr<SiteBook>> b = SiteBook::Open(porv::ParseBookLocation(QString()).value);
        EXPECT_TRUE(b.ok()) << qPrintable(b.error.message);
        return std::move(b.value);
    }
    qint64 addUnit(SiteBook &book, qint64 site, const QString &label, const QString &address = QLatin1String(porv::test::UnitAddress))
    {
        BookUnit u;
        u.siteId = site;
        u.label = label;
        u.address = address;
        return book.AddUnit(u).value;
    }

    SiteBookWindow &openBook()
    {
        if (!window)
            makeWindow();
        action("SiteBook1")->trigger();
        auto *book = window->findChild<SiteBookWindow *>(QStringLiteral("SiteBook"));
        EXPECT_NE(book, nullptr);
        return *book;
    }
    template <class T>
    T *in(QWidget &w, const char *name) const
    {
        T *child = w.findChild<T *>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // The tree: a site per line, its units beneath it ("  label: reached by").
    QStringList tree(SiteBookWindow &book) const
    {
        QStringList lines;
        auto *t = in<QTreeWidget>(book, "BookTree");
        for (int s = 0; s < t->topLevelItemCount(); ++s) {
            lines.append(t->topLevelItem(s)->text(0));
            for (int u = 0; u < t->topLevelItem(s)->childCount(); ++u)
                lines.append(QStringLiteral("  %1: %2").arg(t->topLevelItem(s)->child(u)->text(0),
                                                          t->topLevelItem(s)->child(u)->text(1)));
        }
        return lines;
    }
    QTreeWidgetItem *treeItem(SiteBookWindow &book, const QString &text) const
    {
        const QList<QTreeWidgetItem *> items =
            in<QTreeWidget>(book, "BookTree")->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
    void choose(SiteBookWindow &book, const QString &text) const
    {
        QTreeWidgetItem *item = treeItem(book, text);
        ASSERT_NE(item, nullptr) << qPrintable(text);
        in<QTreeWidget>(book, "BookTree")->setCurrentItem(item);
    }
    void click(SiteBookWindow &book, const char *name) const
    {
        auto *b = in<QPushButton>(book, name);
        ASSERT_TRUE(b->isEnabled()) << name;
        Click(b);
    }

    QByteArray previousConfigHome;
};

TEST_F(BookWindow, TheTreeFollowsAddsEditsAndRemovesAndSaysWhatTheBookRefuses)
{
    makeWindow();
    const QSize fixed = window->size();
    // On the File menu beside the whole-unit commands, before Exit.
    QStringList items;
    for (QAction *a : menu("File1")->actions())
        items.append(a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(items.join(QLatin1Char(' ')), QStringLiteral("FileNew1 FileOpen1 FileSave1 SaveAs - BackUpUnit1 RestoreUnit1 "
                                                          "CompareUnit1 SiteBook1 - FileExit1"));
    EXPECT_EQ(action("SiteBook1")->text().remove(QLatin1Char('&')), QStringLiteral("Site book…"));

    SiteBookWindow &book = openBook();
    EXPECT_TRUE(book.isVisible());
    EXPECT_FALSE(book.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(window->size(), fixed);
    EXPECT_TRUE(in<QLabel>(book, "BookName")->text().contains(porv::DefaultBookFile()));
    EXPECT_TRUE(QFile::exists(porv::DefaultBookFile())) << "made on first use";
    EXPECT_TRUE(tree(book).isEmpty());
    EXPECT_FALSE(in<QPushButton>(book, "AddUnit")->isEnabled()) << "a unit needs a site";

    QStringList unnamed;
    auto site = [&](const QString &name, const QString &address) {
        return Fill([=, &unnamed](QDialog &d) {
            unnamed += unnamedControls(d);
            Type(d, "SiteName", name);
            Type(d, "SiteAddress", address);
        }, "SiteOk");
    };
    auto unit = [&](const QString &label, const QString &at, const QString &reach, const QString &address,
                    const QString &number = QString()) {
        return Fill([=, &unnamed](QDialog &d) {
            unnamed += unnamedControls(d);
            Type(d, "UnitLabel", label);
            Choose(d, "UnitSite", at);
            Choose(d, "UnitReach", reach);
            Type(d, "UnitAddress", address);
            Type(d, "UnitNumber", number);
        }, "UnitOk");
    };
    window->seam().queueDialog(site(QStringLiteral("Harbour"), QStringLiteral("1 Quay Street")));
    click(book, "AddSite");
    window->seam().queueDialog(site(QStringLiteral("Mill"), QString()));
    click(book, "AddSite");
    window->seam().queueDialog(unit(QStringLiteral("Gate A"), QStringLiteral("Harbour"), QStringLiteral("UDP address"),
                                    QLatin1String(porv::test::UnitAddress)));
    click(book, "AddUnit");
    window->seam().queueDialog(unit(QStringLiteral("Lift"), QStringLiteral("Mill"), QStringLiteral("Serial device"),
                                    QStringLiteral("/dev/ttyUSB0")));
    click(book, "AddUnit");
    window->seam().queueDialog(unit(QStringLiteral("Back door"), QStringLiteral("Mill"), QStringLiteral("Modem"),
                                    QStringLiteral("/dev/ttyS0"), QStringLiteral("0123456789")));
    click(book, "AddUnit");
    EXPECT_EQ(tree(book), (QStringList{QStringLiteral("Harbour"), QStringLiteral("  Gate A: UDP ") + QLatin1String(porv::test::UnitAddress),
                                       QStringLiteral("Mill"), QStringLiteral("  Back door: modem /dev/ttyS0, number 0123456789"),
                                       QStringLiteral("  Lift: serial /dev/ttyUSB0")}))
        << qPrintable(window->seam().texts().join(QLatin1Char('|')));
    EXPECT_TRUE(unnamed.isEmpty()) << qPrintable(unnamed.join(QStringLiteral(", ")));
    EXPECT_TRUE(unnamedControls(book).isEmpty()) << qPrintable(unnamedControls(book).join(QStringLiteral(", ")));

    // A label already taken: the book's message, and the editor stays open
    // (the seam cancels what a script leaves open): nothing changes.
    window->seam().queueDialog(unit(QStringLiteral("Lift"), QStringLiteral("Harbour"), QStringLiteral("UDP address"),
                                    QStringLiteral("10.0.0.9")));
    click(book, "AddUnit");
    EXPECT_EQ(lastMessage(), QStringLiteral("A unit labelled \"Lift\" is already in the book."));
    EXPECT_EQ(tree(book).size(), 5);

    // Gate A moves to the mill under a new label; what a log-on found stays shown.
    choose(book, QStringLiteral("Gate A"));
    QString reachedShown;
    window->seam().queueDialog(Fill([&](QDialog &d) {
        reachedShown = d.findChild<QLabel *>(QStringLiteral("UnitLastReached"))->text();
        Type(d, "UnitLabel", QStringLiteral("Mill gate"));
        Choose(d, "UnitSite", QStringLiteral("Mill"));
    }, "UnitOk"));
    click(book, "EditBookItem");
    EXPECT_EQ(reachedShown, QStringLiteral("never"));
    EXPECT_EQ(tree(book), (QStringList{QStringLiteral("Harbour"), QStringLiteral("Mill"),
                                       QStringLiteral("  Back door: modem /dev/ttyS0, number 0123456789"),
                                       QStringLiteral("  Lift: serial /dev/ttyUSB0"),
                                       QStringLiteral("  Mill gate: UDP ") + QLatin1String(porv::test::UnitAddress)}));

    // A site that still holds units stays, with the book's reason; a unit goes
    // only on Yes.
    choose(book, QStringLiteral("Mill"));
    window->seam().queueAnswer(true);
    click(book, "RemoveBookItem");
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("still holds 3 unit(s)"))) << qPrintable(lastMessage());
    choose(book, QStringLiteral("Lift"));
    click(book, "RemoveBookItem"); // No
    EXPECT_EQ(tree(book).size(), 5);
    window->seam().queueAnswer(true);
    click(book, "RemoveBookItem");
    choose(book, QStringLiteral("Harbour"));
    window->seam().queueAnswer(true);
    click(book, "RemoveBookItem");
    EXPECT_EQ(tree(book), (QStringList{QStringLiteral("Mill"), QStringLiteral("  Back door: modem /dev/ttyS0, number 0123456789"),
                                       QStringLiteral("  Mill gate: UDP ") + QLatin1String(porv::test::UnitAddress)}));
    // What the window wrote is the book's.
    EXPECT_EQ(defaultBook()->UnitByLabel(QStringLiteral("Mill gate")).value.siteName, QStringLiteral("Mill"));
}

TEST_F(BookWindow, TheHistoryNewestFirstFilteredWithCodesMaskedAndTwoSnapshotsCompared)
{
    {
        std::unique_ptr<SiteBook> b = defaultBook();
        const qint64 site = b->AddSite({0, QStringLiteral("Harbour"), QString(), QString()}).value;
        const qint64 gate = addUnit(*b, site, QStringLiteral("Gate A"));
        b->SetActor({QStringLiteral("anna"), QStringLiteral("van-3"), QStringLiteral("8.4")});
        ASSERT_TRUE(b->AddSnapshot(gate, Backup({"Ann", "Bob"}, {}, kMonday), porv::SnapshotOrigin::Manual).ok());
        porv::JournalEntry commit;
        commit.unitId = gate;
        commit.at = kMonday.addSecs(3600);
        commit.changes = {{QStringLiteral("record 1000"), QStringLiteral("name"), "Ann", "Ann Lee"},
                          {QStringLiteral("record 1000"), QStringLiteral("code1"), "4711", "5822"},
                          {QStringLiteral("parameters"), QStringLiteral("code_g1"), "1111", "2222"}};
        ASSERT_TRUE(b->Journal(commit).ok());
        b->SetActor({QStringLiteral("ben"), QStringLiteral("office"), QStringLiteral("8.4")});
        porv::JournalEntry pins;
        pins.unitId = gate;
        pins.kind = porv::JournalKind::PinsWritten;
        pins.confirmed = false;
        pins.at = kMonday.addSecs(7200);
        pins.secretsChanged = {porv::SecretCode::Pin2};
        ASSERT_TRUE(b->Journal(pins).ok());
        ASSERT_TRUE(b->AddSnapshot(gate, Backup({"Ann Lee", "Bob"}, {}, kMonday.addSecs(10800), "5822"),
                                   porv::SnapshotOrigin::BeforeWrite)
                        .ok());
    }
    SiteBookWindow &book = openBook();
    choose(book, QStringLiteral("Gate A"));
    auto *list = in<QTreeWidget>(book, "HistoryList");
    const QStringList rows = shownRows(list);
    ASSERT_EQ(rows.size(), 4) << qPrintable(rows.join(QLatin1Char('\n')));
    auto at = [](int seconds) { return kMonday.addSecs(seconds).toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); };
    EXPECT_EQ(rows, (QStringList{at(10800) + QStringLiteral(" | ben | office | Snapshot (before write)"),
                                 at(7200) + QStringLiteral(" | ben | office | PINs written, not confirmed by the unit (1 change)"),
                                 at(3600) + QStringLiteral(" | anna | van-3 | record committed (3 changes)"),
                                 at(0) + QStringLiteral(" | anna | van-3 | Snapshot (manual)")}));

    // The kinds, then a text.
    auto *kind = in<QComboBox>(book, "HistoryKind");
    kind->setCurrentIndex(kind->findText(QStringLiteral("Snapshots")));
    EXPECT_EQ(shownRows(list).size(), 2);
    kind->setCurrentIndex(kind->findText(QStringLiteral("record committed")));
    EXPECT_EQ(shownRows(list).size(), 1);
    kind->setCurrentIndex(kind->findText(QStringLiteral("Everything")));
    in<QLineEdit>(book, "HistoryText")->setText(QStringLiteral("OFFICE"));
    EXPECT_EQ(shownRows(list).size(), 2);
    EXPECT_EQ(in<QLabel>(book, "HistoryCount")->text(), QStringLiteral("2 of 4"));
    in<QLineEdit>(book, "HistoryText")->clear();

    // The entry's changes: the name in clear, the release codes masked, the PIN only changed.
    list->setCurrentItem(rowHolding(list, QStringLiteral("record committed"), 3));
    auto *changes = in<QTreeWidget>(book, "HistoryChanges");
    const QString masked = QStringLiteral("****");
    EXPECT_EQ(shownRows(changes), (QStringList{QStringLiteral("record 1000 | name | Ann | Ann Lee"),
                                               QStringLiteral("record 1000 | code1 | ") + masked + QStringLiteral(" | ") + masked,
                                               QStringLiteral("parameters | code_g1 | ") + masked + QStringLiteral(" | ") + masked}));
    list->setCurrentItem(rowHolding(list, QStringLiteral("PINs written"), 3));
    EXPECT_EQ(shownRows(changes), QStringList{QStringLiteral("access codes | PIN 2 |  | changed")});
    EXPECT_FALSE(in<QPushButton>(book, "CompareSnapshots")->isEnabled());

    // Two snapshots: what changed from the older to the newer, in the change list.
    list->clearSelection();
    rowHolding(list, QStringLiteral("Snapshot (manual)"), 3)->setSelected(true);
    rowHolding(list, QStringLiteral("Snapshot (before write)"), 3)->setSelected(true);
    QStringList compared;
    window->seam().queueDialog([&](QDialog &d) {
        if (auto *l = d.findChild<QListWidget *>(QStringLiteral("ChangesList")))
            for (int i = 0; i < l->count(); ++i)
                compared.append(l->item(i)->text());
        Click(d.findChild<QPushButton *>(QStringLiteral("CloseChanges")));
    });
    click(book, "CompareSnapshots");
    EXPECT_TRUE(compared.contains(QStringLiteral("  changed 1000  Ann Lee  room 101: Name  older: Ann  newer: Ann Lee; Phone  older: 0123 40  newer: 012340; "
                                                 "Code 1  older: ****  newer: ****")))
        << qPrintable(compared.join(QLatin1Char('\n')));
    EXPECT_FALSE(compared.join(QLatin1Char('\n')).contains(QStringLiteral("5822")));
    EXPECT_FALSE(in<QPushButton>(book, "RestoreSnapshot")->isEnabled()) << "one snapshot at a time";

    // A snapshot out as a .qx4b file, without the unit's codes.
    list->clearSelection();
    list->setCurrentItem(rowHolding(list, QStringLiteral("Snapshot (manual)"), 3));
    const QString file = dir.filePath(QStringLiteral("out.qx4b"));
    window->seam().queueFileName(file);
    click(book, "ExportSnapshot");
    EXPECT_EQ(window->seam().fileRequests().last().fileName, QStringLiteral("Gate_A_20240603-083000Z.qx4b"));
    const porv::BackupReadResult exported = porv::LoadBackupFile(file);
    ASSERT_TRUE(exported.ok()) << qPrintable(exported.error) << qPrintable(lastMessage());
    EXPECT_EQ(exported.backup->directory->first().name, QByteArray("Ann"));
    EXPECT_FALSE(exported.backup->access.has_value());
}

TEST_F(BookWindow, FindListsAClientAcrossTwoUnitsAndChoosesItsUnit)
{
    {
        std::unique_ptr<SiteBook> b = defaultBook();
        const qint64 harbour = b->AddSite({0, QStringLiteral("Harbour"), QString(), QString()}).value;
        const qint64 mill = b->AddSite({0, QStringLiteral("Mill"), QString(), QString()}).value;
        const qint64 gate = addUnit(*b, harbour, QStringLiteral("Gate A"));
        const qint64 lift = addUnit(*b, mill, QStringLiteral("Lift"), QStringLiteral("127.0.0.3"));
        ASSERT_TRUE(b->AddSnapshot(gate, Backup({"Ren\xe9" "e Ball", "Bob"}, {"0123 456 789"}, kMonday),
                                   porv::SnapshotOrigin::Manual)
                        .ok());
        ASSERT_TRUE(b->AddSnapshot(lift, Backup({"Cy", "RENEE BALL"}, {"", "(0123) 456-789"}, kMonday),
                                   porv::SnapshotOrigin::Manual)
                        .ok());
    }
    SiteBookWindow &book = openBook();
    auto *find = in<QLineEdit>(book, "BookFind");
    auto *results = in<QTreeWidget>(book, "FindResults");
    find->setText(QStringLiteral("ball"));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(shownRows(results), (QStringList{QStringLiteral("Harbour | Gate A | Ren\u00e9e Ball | 101 | 0123 456 789 | 0A1B2C3D4E"),
                                               QStringLiteral("Mill | Lift | RENEE BALL | 102 | (0123) 456-789 | ")}));
    EXPECT_EQ(in<QTabWidget>(book, "BookViews")->currentIndex(), 1);
    // The digits of a number, however it is written.
    find->setText(QStringLiteral("0123456789"));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(shownRows(results).size(), 2);
    EXPECT_EQ(in<QLabel>(book, "BookFindCount")->text(), QStringLiteral("2 records hold \"0123456789\":"));
    find->setText(QStringLiteral("0a1b2c3d4e"));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(shownRows(results).size(), 2) << "the tag, and the record it binds to";

    // Choosing a match chooses its unit in the tree, with its history.
    results->setCurrentItem(rowHolding(results, QStringLiteral("Lift"), 1));
    ASSERT_NE(in<QTreeWidget>(book, "BookTree")->currentItem(), nullptr);
    EXPECT_EQ(in<QTreeWidget>(book, "BookTree")->currentItem()->text(0), QStringLiteral("Lift"));
    EXPECT_TRUE(in<QLabel>(book, "HistoryTitle")->text().contains(QStringLiteral("Lift")));
    // Typing alone asks the book once the typing pauses.
    find->clear();
    QTest::keyClicks(find, QStringLiteral("bob"));
    EXPECT_TRUE(WaitFor([&] { return shownRows(results).size() == 1; }));
}

TEST_F(BookWindow, TheBooksLocationRefusesAPasswordAndABookThatCannotBeOpenedLeavesTheWindowUsable)
{
    SiteBookWindow &book = openBook();
    const QString settings = porv::WindowSettingsFile();
    auto location = [&](const QString &text) {
        window->seam().queueDialog(Fill([text](QDialog &d) { Type(d, "BookUrl", text); }, "BookLocationOk"));
        click(book, "BookLocationButton");
    };
    location(QStringLiteral("postgresql://anna:s3cret@db.example/book"));
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("holds a password: it is not used"))) << qPrintable(lastMessage());
    for (const QString &text : window->seam().texts())
        EXPECT_FALSE(text.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(QFile::exists(settings)) << "nothing is kept";
    EXPECT_TRUE(in<QLabel>(book, "BookName")->text().contains(porv::DefaultBookFile()));

    // A file that is no database: the book's message naming it; the window
    // stays open without a book, its location still to be set.
    const QString damaged = dir.filePath(QStringLiteral("damaged.sqlite"));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const QByteArray damagedBytes = porv::ReadFileCapped(damaged);
    location(damaged);
    EXPECT_TRUE(lastMessage().contains(damaged)) << qPrintable(lastMessage());
    EXPECT_EQ(porv::BookLocationSetting(), damaged);
    EXPECT_EQ(porv::ReadFileCapped(damaged), damagedBytes) << "nothing is written to it";
    EXPECT_EQ(in<QLabel>(book, "BookName")->text(), QStringLiteral("No book open"));
    EXPECT_EQ(book.windowTitle(), QStringLiteral("Site book - no book open"));
    EXPECT_FALSE(in<QTreeWidget>(book, "BookTree")->isEnabled());
    EXPECT_FALSE(in<QPushButton>(book, "AddSite")->isEnabled());
    EXPECT_TRUE(in<QPushButton>(book, "BookLocationButton")->isEnabled());

    // Empty: the book in the data folder again.
    location(QString());
    EXPECT_TRUE(book.windowTitle().endsWith(porv::DefaultBookFile())) << qPrintable(book.windowTitle());
    EXPECT_TRUE(in<QPushButton>(book, "AddSite")->isEnabled());
    EXPECT_TRUE(porv::BookLocationSetting().isEmpty());
}

TEST_F(BookWindow, ADoubleClickLogsOnToTheUnitAndASnapshotIsRestoredWithTheRestoresQuestions)
{
    qx4::SeedOptions seed;
    seed.records = 8;
    seed.tags = 2;
    qx4::seedUnit(unit, seed);
    ASSERT_TRUE(startUdpUnit());
    // The remembered details name another way in: the book's unit decides.
    writeRecord(false, "127.0.0.9", "ttyS9");
    {
        std::unique_ptr<SiteBook> b = defaultBook();
        addUnit(*b, b->AddSite({0, QStringLiteral("Harbour"), QString(), QString()}).value, QStringLiteral("Gate A"));
    }
    SiteBookWindow &book = openBook();
    QTreeWidgetItem *gate = treeItem(book, QStringLiteral("Gate A"));
    ASSERT_NE(gate, nullptr);
    auto *tree = in<QTreeWidget>(book, "BookTree");
    tree->scrollToItem(gate);
    QString proposed;
    window->seam().queueDialog([&proposed](QDialog &d) {
        proposed = d.findChild<QLineEdit *>(QStringLiteral("IP_addr"))->text();
        FillLogOn({})(d); // the PIN typed, Remember Details, Ok
    });
    DoubleClick(tree->viewport(), tree->visualItemRect(gate).center());
    ASSERT_TRUE(window->link().LoggedOn()) << qPrintable(window->seam().texts().join(QLatin1Char('|')));
    EXPECT_EQ(proposed, QLatin1String(porv::test::UnitAddress));
    EXPECT_TRUE(window->session().NetworkSelected);
    EXPECT_TRUE(action("WiFi")->isChecked());
    porv::RememberedDetails record;
    ASSERT_TRUE(record.load(detailsPath()));
    EXPECT_TRUE(record.network());
    EXPECT_EQ(record.address(), QByteArray(porv::test::UnitAddress));
    // What the log-on found is in the book and shown.
    const BookUnit reached = defaultBook()->UnitByLabel(QStringLiteral("Gate A")).value;
    EXPECT_EQ(reached.modelLine, window->ConnectedUnit().modelLine);
    EXPECT_TRUE(reached.lastReached.isValid());
    EXPECT_TRUE(in<QLabel>(book, "UnitDetails")->text().contains(QString::fromLatin1(reached.modelLine)));

    // A backup of the unit into the book, the unit changed, the snapshot restored.
    const QList<QByteArray> original = porv::test::UnitBlocks(unit);
    const QString file = dir.filePath(QStringLiteral("gate.qx4b"));
    window->seam().queueFileName(file);
    action("BackUpUnit1")->trigger();
    window->seam().queueFileName(file);
    click(book, "ImportBackup");
    auto *list = in<QTreeWidget>(book, "HistoryList");
    QTreeWidgetItem *snapshot = rowHolding(list, QStringLiteral("Snapshot (imported)"), 3);
    ASSERT_NE(snapshot, nullptr) << qPrintable(lastMessage());
    QList<qx4::DirectoryRecord> records = unit.directoryRecords();
    qx4::DirectoryRecord changed = records.at(2);
    changed.phone = "0999<1??????????";
    unit.setDirectoryRecord(changed);
    unit.resetCounts();

    list->setCurrentItem(snapshot);
    QStringList lines;
    window->seam().queueDialog([&lines](QDialog &d) {
        if (auto *l = d.findChild<QListWidget *>(QStringLiteral("ChangesList")))
            for (int i = 0; i < l->count(); ++i)
                lines.append(l->item(i)->text());
        Click(d.findChild<QPushButton *>(QStringLiteral("RestoreYes")));
    });
    click(book, "RestoreSnapshot");
    EXPECT_EQ(lines.value(0), QStringLiteral("Phone list: 0 added, 0 removed, 1 changed")) << qPrintable(lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("now holds the backup Gate_A_"))) << qPrintable(lastMessage());
    EXPECT_EQ(porv::test::UnitBlocks(unit), original) << "the snapshot's PINs were never in the book: block 0003 stays";
    EXPECT_TRUE(window->link().LoggedOn());
}
