#include "dravix/cli/CommandWords.h"

namespace DRAVIX {

namespace {

// The characters of the command line the arguments stand for, one after another, with the blanks
// between the arguments and the quotes around an argument taken as quoted; -1 past the end.
class COMMANDCHARACTERS {
public:
    // Whether each argument is quoted, and so its length, is worked out once here: the reading
    // asks for them at every character, and a scan of a long argument each time would make the
    // whole reading quadratic in it.
    explicit COMMANDCHARACTERS(const std::vector<std::string>& aArguments) : arguments(aArguments) {
        quoted.reserve(arguments.size());
        lengths.reserve(arguments.size());
        for (size_t i = 0; i < arguments.size(); ++i) {
            const std::string& argument = arguments[i];
            quoted.push_back(argument.find(' ') != std::string::npos && (argument.empty() || argument[0] != '"'));
            // The blank before every argument but the first, the argument, and its quotes.
            lengths.push_back((i > 0 ? 1 : 0) + argument.size() + (quoted.back() ? 2 : 0));
        }
        Enter(0);
    }

    int Peek(size_t aAhead = 0) const {
        size_t argument = current;
        size_t offset = position + aAhead;
        while (argument < arguments.size()) {
            size_t length = LengthOf(argument);
            if (offset < length) {
                return CharacterOf(argument, offset);
            }
            offset -= length;
            ++argument;
        }
        return -1;
    }

    void Next() {
        if (current >= arguments.size()) {
            return;
        }
        if (++position >= LengthOf(current)) {
            Enter(current + 1);
        }
    }

private:
    bool Quoted(size_t aArgument) const { return quoted[aArgument]; }

    size_t LengthOf(size_t aArgument) const { return lengths[aArgument]; }

    int CharacterOf(size_t aArgument, size_t aOffset) const {
        if (aArgument > 0) {
            if (aOffset == 0) {
                return ' ';
            }
            --aOffset;
        }
        const std::string& argument = arguments[aArgument];
        if (Quoted(aArgument)) {
            if (aOffset == 0 || aOffset == argument.size() + 1) {
                return '"';
            }
            --aOffset;
        }
        return static_cast<unsigned char>(argument[aOffset]);
    }

    // Moves to the first character of argument aArgument, or of the first argument after it that
    // has any.
    void Enter(size_t aArgument) {
        current = aArgument;
        position = 0;
        while (current < arguments.size() && LengthOf(current) == 0) {
            ++current;
        }
    }

    const std::vector<std::string>& arguments;
    std::vector<bool> quoted;
    std::vector<size_t> lengths;
    size_t current = 0;
    size_t position = 0;
};

}  // namespace

std::vector<std::string> CommandWords(const std::vector<std::string>& aArguments) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (COMMANDCHARACTERS characters(aArguments); characters.Peek() >= 0; characters.Next()) {
        char character = static_cast<char>(characters.Peek());
        if (character == '"') {
            if (quoted && characters.Peek(1) == '"') {
                word += '"';
                characters.Next();
            } else {
                quoted = !quoted;
            }
        } else if (character == ' ' && !quoted) {
            if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        } else {
            word += character;
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

}  // namespace DRAVIX
