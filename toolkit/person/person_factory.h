// toolkit/person/person_factory.h — random people for games that need names.
//
// PersonFactory (a static class) holds one list of male and one of female first names, filled
// from two text files (Initialize: one name per line; UTF-8, or UTF-16 of either byte order
// when the file begins with its byte-order mark) or from two text resources
// (InitializeWithResources: the text split at every line feed), and hands out a random
// gender, a random name of a gender, or a Person with both. Random numbers come from the
// engine's shared random source; messages go to the engine's console.
//
// Before the first initialisation every query logs "Not initialized. Initialization
// required." (information) and returns nothing. An initialisation empties both lists (the
// lists themselves are never replaced) and refills them; a missing file or resource logs
// `<path> is Empty. Male name Initialization Failed.` (or Female; error), leaves that list
// empty and still completes. A resource name that would leave the resources folder (".." or
// an absolute path) counts as missing, and nothing outside the folder is opened.
//
// A query for a gender whose list is empty returns the empty name "" without drawing a number
// and logs "<Male|Female> name list is empty. Initialization required." (error) once per
// initialisation. GetRandomGender with `max` not above `min` (after raising negatives to 0)
// gives the gender of `min`.
//
// State: the two lists, the initialised flag and the empty-list warnings given, kept per
// engine (a new engine starts uninitialised); main-thread use only. Depends on engine/core (log, random, resources).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace toolkit {

enum class Gender : std::int32_t { Male = 0, Female = 1 };

// The member name of a gender ("Male", "Female"); the number for any other value.
std::string ToString(Gender gender);

// A first name with a gender.
class Person {
public:
    // An empty name of gender Male.
    Person() = default;
    Person(std::string name, toolkit::Gender gender) : name_(std::move(name)), gender_(gender) {}

    // The first name.
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // The gender.
    toolkit::Gender Gender() const { return gender_; }
    void SetGender(toolkit::Gender gender) { gender_ = gender; }

    // "Name: " + name + ", Gender: " + the gender's member name.
    std::string ToString() const;

    bool operator==(const Person&) const = default;

private:
    std::string name_;
    toolkit::Gender gender_ = toolkit::Gender::Male;
};

class PersonFactory {
public:
    PersonFactory() = delete;

    // ---- name lists ----

    // The male names, one per entry.
    static std::vector<std::string>& MaleNames();
    // The female names, one per entry.
    static std::vector<std::string>& FemaleNames();
    // True once an initialisation has run to its end.
    static bool isInitialized();

    // ---- initialisation ----

    // Fills the lists from the lines of two text files (line ends \n, \r\n or \r; a final line end adds no entry).
    static void Initialize(const std::string& femaleNamePath, const std::string& maleNamePath);
    // Fills the lists from two text resources, split at every line feed (see the header comment).
    static void InitializeWithResources(const std::string& femaleNamePath, const std::string& maleNamePath);

    // ---- queries ----

    // A new Person with a random gender (drawn from [min, max)) and a random name of it.
    static std::optional<Person> GetRandomPerson(int min = 0, int max = 10);
    // A random name of a random gender drawn from [min, max).
    static std::optional<std::string> GetRandomName(int min = 0, int max = 10);
    // A new Person of `gender` with a random name of it.
    static std::optional<Person> GetPersonByGender(toolkit::Gender gender);
    // A random name of `gender` (Female for any value other than Male).
    static std::optional<std::string> GetNameByGender(toolkit::Gender gender);

    // Returns the factory to its first state (uninitialised, empty lists), for tests.
    static void ResetForTests();

private:
    static toolkit::Gender GetRandomGender(int min, int max);
    static std::string NameOf(toolkit::Gender gender);
    static bool CheckInitialized();
};

}  // namespace toolkit
