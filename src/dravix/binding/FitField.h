// Field adapters: FITFIELDBASE<T> binds a table column to a variable of type T inside a
// fixture; FITFIELD<T> adds the conversions between cell text and T and value equality,
// which FIELDCONVERSION<T> supplies (FieldConversion.h: int, long long, double, bool, STRING,
// std::string, and a program's own types); FITFIELD<void> stands for the result of a
// method that returns nothing. The same adapters hold run-time values: a test's result
// and an expected value parsed from a cell.
//
// Ownership: a declared adapter is bound to a variable it never deletes. A run-time
// adapter allocates its own value on first access and deletes it with itself. A value
// handed out as a fixture by GetFixtureValue is held by the adapter's fixture holder
// instead. Declared adapters enter the current fixture's field list when they are
// constructed inside a declaration (see Declaration.h); run-time adapters never enter a
// list and belong to the PTR<CELLADAPTER> that receives them.
//
// Copying: not copyable. Threads: main thread only (see Object.h).
#pragma once

#include <type_traits>

#include "dravix/binding/CellEquitable.h"
#include "dravix/binding/FieldConversion.h"
#include "dravix/engine/CellAdapter.h"
#include "dravix/engine/Fixture.h"
#include "dravix/engine/FixtureRegistry.h"
#include "tools/Assert.h"
#include "tools/Exception.h"
#include "tools/Ptr.h"
#include "tools/String.h"

namespace DRAVIX {

// The type text a result adapter of type T reports: "void" for methods without a result.
template <class T>
const char* FieldTypeText() {
    if constexpr (std::is_void_v<T>) {
        return "void";
    } else {
        return FIELDCONVERSION<T>::TypeText();
    }
}

// Selects the constructor of a run-time adapter, which never enters a field list even
// when it happens to be made while a fixture declaration is in progress.
struct RUNTIMEADAPTER {};

template <class T>
class FITFIELD;

template <class T>
class FITFIELDBASE : public CELLADAPTER {
    static_assert(HASFIELDCONVERSION<T>,
                  "a field, test or parameter of this type needs a specialisation of DRAVIX::FIELDCONVERSION "
                  "(see dravix/FieldConversion.h)");

public:
    // A declared field: enters the current fixture's field list, taking one reference,
    // while a declaration is in progress. Raises "No Current Field List" when there is
    // no current fixture.
    FITFIELDBASE() : value(nullptr), ownsValue(false) {
        if (InDeclarations()) AddToCurrentFields(this);
    }

    // A run-time adapter that owns its value and enters no list.
    explicit FITFIELDBASE(RUNTIMEADAPTER) : value(nullptr), ownsValue(false) {}

    ~FITFIELDBASE() override { ReleaseValue(); }

    // Points the adapter at aVariable, which it never deletes. A value the adapter
    // owned until now is released first.
    void BindVariable(T* aVariable) {
        ReleaseValue();
        value = aVariable;
        ownsValue = false;
    }

    // The bound variable, or the adapter's own value, allocated on first access.
    T* GetValuePointer() {
        if (value == nullptr) {
            value = new T();
            ownsValue = true;
        }
        return value;
    }

    void WriteToFixtureVar(const STRING& aText) override {
        if (!ParseValue(GetValuePointer(), aText)) ThrowParseFailure(aText);
    }
    void ReadFromFixtureVar(STRING& aOut) override { FormatValue(aOut, GetValuePointer()); }
    void SetName(const STRING& aName) override { name = aName; }
    const STRING& GetName() override { return name; }
    bool IsMethod() override { return false; }
    bool IsField() override { return true; }

    FIXTURE* GetFixtureValue() override {
        if constexpr (std::is_base_of_v<OBJECT, T>) {
            // The current pointer goes through the checked cast as it is; a field that
            // never needed its value has none, and the cast reports the null pointer.
            FIXTURE* fixture = safe_dynamic_cast<FIXTURE>(static_cast<OBJECT*>(value));
            fixtureHolder = fixture;
            return fixture;
        } else {
            ThrowAdapterException(L"Field is not a FIXTURE type");
        }
    }

    void NewInstanceParse(FIXTURE* aFixture, PTR<CELLADAPTER>& aOut, const STRING& aText) override;

    void Invoke(PTR<CELLADAPTER>&, PTR<FIXTURE>&) override {
        ThrowAdapterException(L"You may not call Invoke on a Field-type cell");
    }

    int ComputeHashCode() override { return FIELDCONVERSION<T>::Hash(*GetValuePointer()); }

    // Compares by value with an adapter of the same T, otherwise by cell text.
    bool IsEqualTo(CELLADAPTER* aOther) override {
        CELLEQUITABLE<T>* mine = dynamic_cast<CELLEQUITABLE<T>*>(this);
        CELLEQUITABLE<T>* theirs = dynamic_cast<CELLEQUITABLE<T>*>(aOther);
        if (mine == nullptr || theirs == nullptr) {
            STRING myText;
            STRING theirText;
            ReadFromFixtureVar(myText);
            aOther->ReadFromFixtureVar(theirText);
            return myText.IsEqual(theirText);
        }
        return mine->IsEqualValue(theirs);
    }

    // Replaces aOut with the value's cell text.
    virtual void FormatValue(STRING& aOut, T* aValue) = 0;
    // Converts aText into *aDestination; answers false and leaves it unchanged when the
    // text does not convert.
    virtual bool ParseValue(T* aDestination, const STRING& aText) = 0;

private:
    void ReleaseValue() {
        if (fixtureHolder != null) {
            fixtureHolder = null;
        } else if (ownsValue) {
            delete value;
        }
        value = nullptr;
        ownsValue = false;
    }

    [[noreturn]] void ThrowParseFailure(const STRING& aText);

    T* value;
    bool ownsValue;
    PTR<FIXTURE> fixtureHolder;
    STRING name;
};

template <class T>
class FITFIELD : public FITFIELDBASE<T>, public CELLEQUITABLE<T> {
public:
    FITFIELD() {}
    explicit FITFIELD(RUNTIMEADAPTER aRunTime) : FITFIELDBASE<T>(aRunTime) {}

    const char* GetType() override { return FIELDCONVERSION<T>::TypeText(); }
    void FormatValue(STRING& aOut, T* aValue) override { FIELDCONVERSION<T>::Format(aOut, *aValue); }
    bool ParseValue(T* aDestination, const STRING& aText) override {
        return FIELDCONVERSION<T>::Parse(aDestination, aText);
    }
    bool IsEqualValue(CELLEQUITABLE<T>* aOther) override {
        FITFIELD<T>* other = dynamic_cast<FITFIELD<T>*>(aOther);
        AssertNotNull(other);
        return FIELDCONVERSION<T>::Equal(*this->GetValuePointer(), *other->GetValuePointer());
    }
};

template <class T>
void FITFIELDBASE<T>::NewInstanceParse(FIXTURE* aFixture, PTR<CELLADAPTER>& aOut, const STRING& aText) {
    PTR<CELLADAPTER> instance = new FITFIELD<T>(RUNTIMEADAPTER());
    aFixture->WriteToAdapter(instance, aText);
    aOut = instance;
}

// Builds "Failed to parse a field:  expected type[ for field named "<name>"] was:  <type>.
//  String that failed to parse to expected type was:  <text>".
STRING ParseFailureMessage(const STRING& aName, const wchar_t* aTypeText, const STRING& aText);

template <class T>
void FITFIELDBASE<T>::ThrowParseFailure(const STRING& aText) {
    throw new PARSEEXCEPTION(ParseFailureMessage(name, FIELDCONVERSION<T>::ParseTypeText(), aText));
}

// The value-less adapter for the result of a method that returns nothing. Every value
// operation fails; it only carries a name. Never enters a list.
template <>
class FITFIELD<void> : public CELLADAPTER {
public:
    FITFIELD() {}
    explicit FITFIELD(RUNTIMEADAPTER) {}

    void WriteToFixtureVar(const STRING& aText) override;
    void ReadFromFixtureVar(STRING& aOut) override;
    void SetName(const STRING& aName) override;
    const STRING& GetName() override;
    const char* GetType() override;
    bool IsMethod() override;
    bool IsField() override;
    FIXTURE* GetFixtureValue() override;
    // Hands out a new FITFIELD<void>; the text is not used.
    void NewInstanceParse(FIXTURE* aFixture, PTR<CELLADAPTER>& aOut, const STRING& aText) override;
    void Invoke(PTR<CELLADAPTER>& aOut, PTR<FIXTURE>& aFixture) override;
    int ComputeHashCode() override;
    bool IsEqualTo(CELLADAPTER* aOther) override;

private:
    STRING name;
};

}  // namespace DRAVIX
