#pragma once
// The 54 business operations of the drill and the side each is entered on.

#include <string>

namespace debit_credit {

// 1-54.
using OperationNumber = int;

constexpr int operation_count = 54;
// The longest text an entry holds, in characters.
constexpr int operation_capacity = 70;

enum class Side { debit, credit };

struct Operation {
    std::string text;  // UTF-8
    int length;        // in characters
};

struct OperationBank {
    Operation entries[operation_count];  // [n - 1]
};

// Fills the bank from the built-in texts.
void load_bank();

const std::string& operation_text(OperationNumber n);
int operation_length(OperationNumber n);

// Operations 1-26 are debit, 27-54 credit: only the number decides.
Side operation_side(OperationNumber n);

// Characters in a UTF-8 text.
int character_count(const std::string& utf8);

} // namespace debit_credit
