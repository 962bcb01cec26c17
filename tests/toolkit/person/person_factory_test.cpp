// The person factory: name lists from files and resources, random genders and names, and
// the messages of an uninitialised factory, missing lists and empty lists.
#include "toolkit/person/person_factory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/random.h"

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using toolkit::Gender;
using toolkit::Person;
using toolkit::PersonFactory;
using Names = std::vector<std::string>;

// Logged at Info level, not Error. Lines compares whole strings, so a change of wording in the
// factory has to be made here too.
const char* kNotInitialized = "Not initialized. Initialization required.";

// The factory is static and outlives a single test, so the fixture resets it on both sides of a
// test body. Each test gets its own temporary folder, with the engine's assets path pointed into
// it: File writes beside the assets for Initialize, Resource writes inside them for
// InitializeWithResources, and Lines checks what was logged.
class PersonFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        PersonFactory::ResetForTests();
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/kb_person_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // An output file stream creates no folders; without this one the writes of "names/..."
        // resources would fail silently.
        fs::create_directories(dir_ + "/assets/resources/names");
        engine_.application().assetsPath = dir_ + "/assets";
    }
    void TearDown() override {
        PersonFactory::ResetForTests();
        fs::remove_all(dir_);
    }

    // Binary mode keeps carriage returns, zero bytes and byte-order marks exactly as given. The
    // temporary stream closes at the end of its statement, so the content is on disk before the
    // path is returned.
    std::string File(const std::string& name, const std::string& content) const {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // The extension is added here, since resources are asked for without one.
    void Resource(const std::string& name, const std::string& content) const {
        std::ofstream(dir_ + "/assets/resources/" + name + ".txt", std::ios::binary) << content;
    }
    std::size_t Lines(LogLevel level, const std::string& text) const {
        std::size_t n = 0;
        // The comparison binds tighter than the assignment, so each entry adds 0 or 1; level and
        // text must both match.
        for (const auto& e : engine_.log().Entries()) n += e.level == level && e.text == text;
        return n;
    }

    // Mutable gives the const helper Lines non-const access to the engine.
    mutable engine::Engine engine_;
    std::string dir_;
};

TEST_F(PersonFactoryTest, EveryQueryBeforeInitializationLogsAndReturnsNothing) {
    EXPECT_FALSE(PersonFactory::isInitialized());
    EXPECT_EQ(PersonFactory::GetRandomPerson(), std::nullopt);
    EXPECT_EQ(PersonFactory::GetRandomName(), std::nullopt);
    EXPECT_EQ(PersonFactory::GetPersonByGender(Gender::Female), std::nullopt);
    EXPECT_EQ(PersonFactory::GetNameByGender(Gender::Male), std::nullopt);
    // One line per refused query: this message is repeated, unlike the empty-list error, which is
    // logged once per initialization.
    EXPECT_EQ(Lines(LogLevel::Info, kNotInitialized), 4u);
    // A refused query must stop before drawing, or it would shift the random sequence the rest of
    // the engine shares.
    EXPECT_EQ(engine::Random::DrawCount(), 0u);
}

TEST_F(PersonFactoryTest, InitializeReadsTheLinesOfBothFiles) {
    // The literal is split after the byte-order mark because a hex escape takes every hex digit
    // that follows, and the A, d and a of "Adam" are hex digits.
    const std::string male = File("male.txt",
                                  "\xEF\xBB\xBF"
                                  "Adam\r\nBruno\nCarl\n");
    // A lone carriage return also ends a line, and the last name counts without a line end.
    const std::string female = File("female.txt", "Ana\rBea");
    // The female list comes first, the male list second.
    PersonFactory::Initialize(female, male);
    EXPECT_TRUE(PersonFactory::isInitialized());
    EXPECT_EQ(PersonFactory::MaleNames(), (Names{"Adam", "Bruno", "Carl"}));
    EXPECT_EQ(PersonFactory::FemaleNames(), (Names{"Ana", "Bea"}));
    std::set<std::string> seen;
    // With three equally likely names, the chance that 200 draws miss a given one is (2/3)^200,
    // about 10^-35.
    for (int i = 0; i < 200; ++i) seen.insert(*PersonFactory::GetNameByGender(Gender::Male));
    EXPECT_EQ(seen, (std::set<std::string>{"Adam", "Bruno", "Carl"}));
    EXPECT_EQ(engine_.log().Entries().size(), 0u);
}

// UTF-16 name files in either byte order, recognised by their byte-order mark, read as the
// same UTF-8 names (a character outside the basic plane included).
TEST_F(PersonFactoryTest, Utf16FilesAreRecognisedByTheirByteOrderMark) {
    // U+1F600 is held as the surrogate pair D83D DE00, so the loop in encode writes it as two
    // separate units that the reader has to join again.
    const std::u16string text = u"Zoë\r\nJosé\n\U0001F600Ada\n";
    auto encode = [&](bool bigEndian) {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t u : text) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            // The braces build a string of exactly two characters, which keeps a zero byte: 'Z' is
            // 005A and gives 00 5A or 5A 00.
            out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    };
    const Names expected = {"Zo\xC3\xAB", "Jos\xC3\xA9",
                            "\xF0\x9F\x98\x80"
                            "Ada"};
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::string male = File("male16.txt", encode(bigEndian));
        // The female file gets the opposite byte order, so one Initialize call must detect the
        // order for each file separately.
        const std::string female = File("female16.txt", encode(!bigEndian));
        PersonFactory::Initialize(female, male);
        EXPECT_EQ(PersonFactory::MaleNames(), expected);
        EXPECT_EQ(PersonFactory::FemaleNames(), expected);
    }
    // An unpaired surrogate and a stray last byte become U+FFFD.
    PersonFactory::Initialize(File("f.txt", std::string("\xFF\xFE"
                                                        "A\0\x00\xD8\n\0B",
                                                        9)),
                              File("m.txt", ""));
    // The explicit length 9 keeps the zero bytes. After the mark come 0041, the lone surrogate
    // D800, a line feed 000A and the single byte 42. The line feed after the surrogate still ends
    // the line, which leaves "A" plus U+FFFD, then U+FFFD alone.
    EXPECT_EQ(PersonFactory::FemaleNames(), (Names{"A\xEF\xBF\xBD", "\xEF\xBF\xBD"}));
}

TEST_F(PersonFactoryTest, RandomGenderIsTheParityOfADrawFromMinToMax) {
    PersonFactory::Initialize(File("f.txt", "Ana\n"), File("m.txt", "Adam\n"));
    for (int i = 0; i < 50; ++i) {
        // The upper bound is excluded: 5 to 6 can draw 5 alone, which is odd and so female.
        EXPECT_EQ(PersonFactory::GetRandomPerson(5, 6), Person("Ana", Gender::Female));
        // Male is expected for the whole of -4 to 0, with -3 and -1 included; in C++ their
        // remainder by two is -1, not 1.
        EXPECT_EQ(PersonFactory::GetRandomPerson(-4, 1), Person("Adam", Gender::Male));
        EXPECT_EQ(PersonFactory::GetRandomName(5, 6), "Ana");
    }
    // With the defaults both genders come up; an empty range gives the gender of min.
    std::set<Gender> genders;
    for (int i = 0; i < 200; ++i) genders.insert(PersonFactory::GetRandomPerson()->Gender());
    EXPECT_EQ(genders.size(), 2u);
    EXPECT_EQ(PersonFactory::GetRandomPerson(3, 3)->Gender(), Gender::Female);
    // A max below min is neither swapped nor refused: min itself, 4, is used, and it is even.
    EXPECT_EQ(PersonFactory::GetRandomPerson(4, -2)->Gender(), Gender::Male);
}

TEST_F(PersonFactoryTest, DrawsComeFromTheEnginesSharedRandomSource) {
    PersonFactory::Initialize(File("f.txt", "A\nB\nC\nD\n"), File("m.txt", "E\nF\nG\nH\n"));
    auto run = [] {
        // Reseeding inside the lambda starts both runs from the same state. If the factory drew
        // from a source of its own, the two lists would differ.
        engine::Random::InitState(42);
        std::vector<std::string> out;
        for (int i = 0; i < 20; ++i) out.push_back(PersonFactory::GetRandomPerson()->ToString());
        return out;
    };
    const auto first = run();
    EXPECT_EQ(run(), first);
    // The count is a running total, so the cost of one person is taken as a difference. Another
    // draw per person would change every seeded sequence that follows.
    const auto before = engine::Random::DrawCount();
    PersonFactory::GetRandomPerson();
    EXPECT_EQ(engine::Random::DrawCount() - before, 2u);  // the gender, then the name
}

TEST_F(PersonFactoryTest, PersonPrintsItsNameAndGender) {
    EXPECT_EQ(Person("Ana", Gender::Female).ToString(), "Name: Ana, Gender: Female");
    EXPECT_EQ(Person("Bo", Gender::Male).ToString(), "Name: Bo, Gender: Male");
    EXPECT_EQ(Person().ToString(), "Name: , Gender: Male");
    Person p;
    p.SetName("Cy");
    // A value outside the enum prints as its number.
    p.SetGender(static_cast<Gender>(7));
    EXPECT_EQ(p.ToString(), "Name: Cy, Gender: 7");
}

TEST_F(PersonFactoryTest, AMissingFileLogsItsListAndInitializationStillCompletes) {
    const std::string female = File("female.txt", "Ana\nBea\n");
    const std::string missing = dir_ + "/nobody.txt";
    PersonFactory::Initialize(female, missing);
    EXPECT_EQ(Lines(LogLevel::Error, missing + " is Empty. Male name Initialization Failed."), 1u);
    EXPECT_TRUE(PersonFactory::MaleNames().empty());
    EXPECT_EQ(PersonFactory::FemaleNames(), (Names{"Ana", "Bea"}));
    // A failed list does not block initialization, so later queries reach the empty-list handling
    // instead of the uninitialised message.
    EXPECT_TRUE(PersonFactory::isInitialized());

    PersonFactory::Initialize(dir_, female);  // a folder is not a file
    EXPECT_EQ(Lines(LogLevel::Error, dir_ + " is Empty. Female name Initialization Failed."), 1u);
    // The former female file is now the male list, and the female names of the first call are
    // gone, not kept as a fallback.
    EXPECT_EQ(PersonFactory::MaleNames(), (Names{"Ana", "Bea"}));
    EXPECT_TRUE(PersonFactory::FemaleNames().empty());
}

TEST_F(PersonFactoryTest, AnEmptyListGivesAnEmptyNameAndOneErrorPerInitialization) {
    PersonFactory::Initialize(File("female.txt", "Ana\n"), dir_ + "/none.txt");
    const std::string error = "Male name list is empty. Initialization required.";
    for (int i = 0; i < 5; ++i) {
        // The optional holds an empty string here; nullopt is what an uninitialised factory
        // returns.
        EXPECT_EQ(PersonFactory::GetNameByGender(Gender::Male), "");
        EXPECT_EQ(PersonFactory::GetPersonByGender(Gender::Male), Person("", Gender::Male));
    }
    EXPECT_EQ(PersonFactory::GetRandomPerson(0, 1), Person("", Gender::Male));
    // Eleven queries met the empty male list, ten in the loop and one from the random person, yet
    // one error was logged.
    EXPECT_EQ(Lines(LogLevel::Error, error), 1u);
    EXPECT_EQ(PersonFactory::GetNameByGender(Gender::Female), "Ana");

    PersonFactory::Initialize(dir_ + "/none.txt", dir_ + "/none.txt");
    PersonFactory::GetNameByGender(Gender::Male);
    PersonFactory::GetNameByGender(Gender::Female);
    PersonFactory::GetNameByGender(Gender::Female);
    // The log was not cleared, so this is the earlier error plus one more: initializing again
    // re-arms the message, separately for each gender.
    EXPECT_EQ(Lines(LogLevel::Error, error), 2u);
    EXPECT_EQ(Lines(LogLevel::Error, "Female name list is empty. Initialization required."), 1u);
}

TEST_F(PersonFactoryTest, ResourcesAreSplitAtEveryLineFeed) {
    Resource("names/male", "Adam\r\nBruno\n");
    Resource("names/female", "Ana\nBea");
    PersonFactory::InitializeWithResources("names/female", "names/male");
    EXPECT_TRUE(PersonFactory::isInitialized());
    // Only the line feed separates here, so the carriage return stays on "Adam" and the final line
    // feed leaves an empty last entry.
    EXPECT_EQ(PersonFactory::MaleNames(), (Names{"Adam\r", "Bruno", ""}));
    EXPECT_EQ(PersonFactory::FemaleNames(), (Names{"Ana", "Bea"}));
    // The same text read as a file has no empty entry and no carriage return.
    PersonFactory::Initialize(File("f.txt", "Ana\nBea"), File("m.txt", "Adam\r\nBruno\n"));
    EXPECT_EQ(PersonFactory::MaleNames(), (Names{"Adam", "Bruno"}));
}

TEST_F(PersonFactoryTest, ResourceNamesCannotLeaveTheResourcesFolder) {
    // Real files outside the resources folder, reachable by path tricks.
    std::ofstream(dir_ + "/assets/outside.txt") << "Mallory\n";
    const std::string absolute = File("absolute.txt", "Eve\n");
    // With the extension added, this would reach assets/outside.txt, which exists, so the empty
    // list comes from a refusal and not from a missing file.
    const std::string climbing = "../outside";
    PersonFactory::InitializeWithResources(absolute, climbing);
    EXPECT_EQ(Lines(LogLevel::Error, climbing + " is Empty. Male name Initialization Failed."), 1u);
    EXPECT_EQ(Lines(LogLevel::Error, absolute + " is Empty. Female name Initialization Failed."), 1u);
    EXPECT_TRUE(PersonFactory::MaleNames().empty());
    EXPECT_TRUE(PersonFactory::FemaleNames().empty());
    EXPECT_TRUE(PersonFactory::isInitialized());

    // This one starts in a real subfolder and then climbs two levels, from names to resources to
    // assets. A refused name and a missing one get the same message.
    PersonFactory::InitializeWithResources("names/../../outside", "names/missing");
    EXPECT_EQ(Lines(LogLevel::Error, "names/../../outside is Empty. Female name Initialization Failed."), 1u);
    EXPECT_EQ(Lines(LogLevel::Error, "names/missing is Empty. Male name Initialization Failed."), 1u);
    EXPECT_TRUE(PersonFactory::FemaleNames().empty());
}

TEST_F(PersonFactoryTest, EachInitializationEmptiesTheSameListsAgain) {
    // Taken before the first initialization: the list object must stay the same one, so code
    // holding a reference sees the new names after a reload.
    std::vector<std::string>* males = &PersonFactory::MaleNames();
    PersonFactory::Initialize(File("f.txt", "Ana\n"), File("m.txt", "Adam\nBo\n"));
    PersonFactory::Initialize(File("f2.txt", "Cleo\n"), File("m2.txt", "Dan\n"));
    EXPECT_EQ(&PersonFactory::MaleNames(), males);
    // Clearing comes before filling; appending would give Adam, Bo, Dan.
    EXPECT_EQ(PersonFactory::MaleNames(), (Names{"Dan"}));
    EXPECT_EQ(PersonFactory::FemaleNames(), (Names{"Cleo"}));
}

}  // namespace
