// The words the toolkit supplies by itself are Turkish like the window's own, whatever
// language the system runs in. ctest runs this file again under LANG=C and en_US.UTF-8.
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <memory>

#include "FormFixture.h"

namespace {

using TranslationTest = FormTest;

// A menu entry as the user reads it: without its mnemonic marker and its shortcut.
QStringList EntryTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        texts << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    }
    return texts;
}

TEST_F(TranslationTest, RunsInTheLanguageCtestAsked) {
    // Guards the runs under other languages: they must really have started in them.
    const QByteArray wanted = qgetenv("SERIPORT_TEST_LOCALE");
    if (wanted.isEmpty()) GTEST_SKIP() << "run without a chosen language";
    EXPECT_EQ(QLocale::system().name().toStdString(), wanted.toStdString());
}

TEST_F(TranslationTest, TheProgramsMessageBoxSaysTamam) {
    Click(form->Button1);
    ASSERT_EQ(boxes->Boxes().size(), 1u);
    EXPECT_EQ(boxes->Boxes()[0].text, QString::fromUtf8("Seri port kapalı"));
    EXPECT_EQ(boxes->Boxes()[0].buttonTexts, QStringList{QStringLiteral("Tamam")});
}

TEST_F(TranslationTest, TheSendFieldsStandardMenuIsTurkish) {
    auto* edit = qobject_cast<QLineEdit*>(form->Edit1->Widget());
    ASSERT_NE(edit, nullptr);
    const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
    const QStringList texts = EntryTexts(*menu);
    for (const char* entry : {"Geri al", "Kes", "Kopyala", "Yapıştır", "Sil", "Tümünü Seç"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(entry)))
            << entry << " not in: " << texts.join(", ").toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Copy")));
}

}  // namespace
