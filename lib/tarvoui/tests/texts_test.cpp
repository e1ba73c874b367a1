/*
 * Checks how a Dataset reads its text files and turns text keys into strings. The fixture picks a
 * language, loads a dataset from the test data folder, and the tests then query it by key. Plain
 * keys go to the text entries, keys with braces go through the formatter, and a prefix before a
 * dot sends the lookup to another dataset. The localization is shared state that the lookups
 * follow, so its value when a query is made matters as much as its value during the load.
 */
#include "tarvoui/dataset.h"
#include "tarvoui/testing/uitesting.h"
#include "yktypes/testing/logcapture.h"
#include "yktypes/testing/tempdir.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarvoui;

namespace {

class TextsTest : public tarvoui::testing::UiTest {
protected:
    // The localization is set before load(), because the load takes the texts of the language
    // current at that moment.
    Dataset* loadTexts(const char* language) {
        setLocalization(language);
        auto* dataset = new Dataset("texts.dts", "");
        dataset->load();
        return dataset;
    }
    // Relative paths such as texts/en resolve against this folder. As a member it is in place
    // before SetUp runs.
    yktypes::testing::WorkingDir cwd{VORN_TEST_DATA "/dataset"};
};

TEST_F(TextsTest, BlocksAreReadAcrossTheFilesOfTheLanguageFolder) {
    yktypes::testing::LogCapture capture("tarvoui");
    Dataset* d = loadTexts("en");
    EXPECT_TRUE(capture.hasLine("Loading texts: texts/en"));
    const std::pair<const char*, const char*> expected[] = {
        {"title", "Hello\n\n  World # stays"},   // byte-order mark, CRLF and the key's comment dropped
        {"open", "first part\nsecond part"},     // a block continues in the next file
        {"dup", "new"},                          // the later block wins
        {"name", "Anna"},
        {"score_fmt", "%s points"},
    };
    for (const auto& entry : expected)
        EXPECT_EQ(std::string(d->getTextEntry(entry.first)), entry.second) << entry.first;
    // The five keys above are the whole content, so a block without a key adds no entry.
    EXPECT_EQ(d->getTexts().size(), 5u) << "the block after a blank line has no key";
    EXPECT_FALSE(d->hasTextEntry("blank"));
}

TEST_F(TextsTest, LanguageFolderFallsBackToTheTextsFolderAndFollowsTheLocalization) {
    Dataset* d = loadTexts("fr");
    EXPECT_TRUE(d->getTexts().empty());
    EXPECT_EQ(std::string(d->getLocalizedTextsPath()), "texts");
    // No reload is called here: the lookup itself notices the changed language.
    setLocalization("de");
    EXPECT_EQ(std::string(d->getTextEntry("title")), "Titel");
    EXPECT_FALSE(d->hasTextEntry("open"));
    d->textsFolder = "elsewhere";
    EXPECT_EQ(std::string(d->getLocalizedTextsPath()), "elsewhere");
}

TEST_F(TextsTest, TextKeysFormatAsTheirLanguageSays) {
    Dataset* d = loadTexts("en");
    struct Case {
        const char* key;
        const char* result;
        const char* logged;  // a line the log must hold, or null
    };
    // In the third case the format is "%f for %s". %f takes score_fmt, whose own text "%s points"
    // consumes {40} and gives "40 points"; %s then takes name, giving "40 points for Anna". Braces
    // keep "a b" one argument, and extra spaces between arguments are skipped.
    const Case cases[] = {
        {"{Hello, %s!} name", "Hello, Anna!", nullptr},
        {"{Level %s}{12}", "Level 12", nullptr},
        {"{%f for %s}score_fmt {40} name", "40 points for Anna", nullptr},
        {"{100%%}", "100%", nullptr},
        {"{%s}{50%%}", "50%", nullptr},
        {"{abc}", "abc", nullptr},
        {"{}", "", nullptr},
        {"{%s and %s} {a b}  name ", "a b and Anna", nullptr},
        {"{%s}missing", "ERROR: Text 'missing' not found!", nullptr},
        {"name", "Anna", nullptr},
        {"", "ERROR: Text '' not found!", "WARNING: Text key '' does not exist!"},
        {"a{b", "Malformed formatted text key 'a{b'!", "ERROR: Malformed formatted text key 'a{b'!"},
        {"{x", "{x", "ERROR: Could not parse formatted key '{x'."},
        {"{%d}x", "{%d}x", "ERROR: Unsupported formatting '%d'!"},
        {"{%s %s}a", "{%s %s}a", "ERROR: Not enough args!"},
        {"{%s %s}a", "{%s %s}a", "- while preprocessing format: '%s %s' with args 'a'."},
        {"{50%}", "{50%}", "ERROR: Last character is '%'!"},
        {"{%s}a}", "{%s}a}", "ERROR: '{' without '}' or '}' without '{'."},
        {"{%s}a}", "{%s}a}", "- while processing args: '%s' with args 'a}'."},
        {"{%s} }x{", "{%s} }x{", "ERROR: '}' before '{'."},
        {"{%f}{%f}", "{%f}{%f}", "ERROR: Unsupported formatting '%f'!"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps a line logged by an earlier case from satisfying
        // this one.
        yktypes::testing::LogCapture capture("tarvoui");
        EXPECT_EQ(std::string(d->getText(c.key)), c.result) << c.key;
        if (c.logged) {
            EXPECT_TRUE(capture.hasLine(c.logged)) << c.key << " should log " << c.logged;
        }
    }
}

TEST_F(TextsTest, KeysWithADatasetPrefixAskThatDataset) {
    Dataset* d = loadTexts("en");
    Dataset* menu = new Dataset("", "menu");
    yktypes::testing::TempDir dir;
    dir.write("texts/en/t.txt", "play\n{\nPlay now\n}\n");
    {
        // The folder is changed just for the reload, which reads texts/en because loadTexts left
        // the language at "en".
        yktypes::testing::WorkingDir inside(dir.path);
        menu->reloadTexts();
    }
    EXPECT_EQ(std::string(d->getText("menu.play")), "Play now");
    EXPECT_EQ(std::string(d->getText("{%s, %s!}menu.play name")), "Play now, Anna!");
    EXPECT_TRUE(d->hasTextEntry("menu.play"));
    // An unknown dataset throws, while an unknown key in a known dataset gives an error text.
    EXPECT_THROW(d->getText("nowhere.play"), _GenericException);
    EXPECT_THROW(d->hasTextEntry("nowhere.play"), _GenericException);
    ystr out;
    // The output is filled even on failure, and the message names the key without its prefix.
    EXPECT_FALSE(d->findTextEntry("menu.pause", &out));
    EXPECT_EQ(std::string(out), "ERROR: Text 'pause' not found!");
}

}  // namespace
