#include "engine/Formula.h"

#include "Functions.h"
#include "engine/Ast.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

namespace ticksieve::engine {

namespace {

// Deeper expressions are refused: evaluating them would recurse that deep.
constexpr int kMaxDepth = 400;
// Each bracket level passes three guarded parser levels.
constexpr int kMaxNesting = 3 * kMaxDepth;
constexpr std::size_t kMaxKeyText = 4096;

enum class Tok
{
    End,
    Number,
    String,
    Name,
    LParen,
    RParen,
    Comma,
    Semicolon,
    Assign,
    Op,
};

struct Token
{
    Tok Kind = Tok::End;
    std::string Text; // names in lower case; string contents; operator spelling
    double Number = 0;
    int Line = 1;
    int Column = 1;
};

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

class ParseFailure
{
public:
    FormulaError Error;
};

// The operators the scanner reads, each two-character spelling before the one-character spelling it begins with.
// "<>" is read as "!=", "&&" and "||" as the words "and" and "or"; "=" alone assigns.
struct OperatorSpelling
{
    char First;
    char Second; // '\0': the operator is the first character alone
    const char* Text;
};

constexpr OperatorSpelling kOperators[] = {
    {'+', '\0', "+"}, {'-', '\0', "-"}, {'*', '\0', "*"},  {'/', '\0', "/"}, {'%', '\0', "%"}, {'^', '\0', "^"},
    {'=', '=', "=="}, {'!', '=', "!="}, {'!', '\0', "!"},  {'<', '=', "<="}, {'<', '>', "!="}, {'<', '\0', "<"},
    {'>', '=', ">="}, {'>', '\0', ">"}, {'&', '&', "and"}, {'&', '\0', "&"}, {'|', '|', "or"}, {'|', '\0', "|"},
};

// The scanner: one token at a time, tracking line and column.
class Lexer
{
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    Token Next()
    {
        SkipSpaceAndComments();
        Token t;
        t.Line = line_;
        t.Column = Column();
        if (AtEnd()) {
            return t;
        }
        const char c = Advance();
        if (StartsNumber(c)) {
            return NumberToken(t);
        }
        if (StartsName(c)) {
            return NameToken(t);
        }
        if (c == '"' || c == '\'') {
            return StringToken(t, c);
        }
        if (PunctuationToken(t, c) || OperatorToken(t, c)) {
            return t;
        }
        UnexpectedCharacter(t, c);
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    char PeekNext() const { return pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0'; }
    char Advance()
    {
        const char c = text_[pos_++];
        if (c == '\n') {
            ++line_;
            lineStart_ = pos_;
        }
        return c;
    }
    bool Match(char c)
    {
        if (Peek() != c) {
            return false;
        }
        Advance();
        return true;
    }
    int Column() const { return static_cast<int>(pos_ - lineStart_) + 1; }

    static bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
    static bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
    bool StartsNumber(char c) const { return IsDigit(c) || (c == '.' && IsDigit(Peek())); }
    static bool StartsName(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

    void SkipSpaceAndComments()
    {
        while (!AtEnd()) {
            const char c = Peek();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
                Advance();
            } else if (c == '/' && PeekNext() == '/') {
                while (!AtEnd() && Peek() != '\n') {
                    Advance();
                }
            } else if (c == '/' && PeekNext() == '*') {
                const int line = line_, column = Column();
                Advance();
                Advance();
                while (!AtEnd() && !(Peek() == '*' && PeekNext() == '/')) {
                    Advance();
                }
                if (AtEnd()) {
                    throw ParseFailure{{line, column, "comment \"/*\" is not closed by \"*/\""}};
                }
                Advance();
                Advance();
            } else {
                return;
            }
        }
    }

    // The name's first character has been read; names are kept in lower case.
    Token NameToken(Token& t)
    {
        const std::size_t start = pos_ - 1;
        while (IsNameChar(Peek())) {
            Advance();
        }
        t.Kind = Tok::Name;
        t.Text = Lower(text_.substr(start, pos_ - start));
        return t;
    }

    // "(", ")", "," and ";"; false for any other character.
    static bool PunctuationToken(Token& t, char c)
    {
        switch (c) {
        case '(': t.Kind = Tok::LParen; return true;
        case ')': t.Kind = Tok::RParen; return true;
        case ',': t.Kind = Tok::Comma; return true;
        case ';': t.Kind = Tok::Semicolon; return true;
        default: return false;
        }
    }

    // An operator of one or two characters, or "=" that assigns; false for any other character.
    bool OperatorToken(Token& t, char c)
    {
        for (const OperatorSpelling& op : kOperators) {
            if (op.First == c && (op.Second == '\0' || Match(op.Second))) {
                t.Kind = Tok::Op;
                t.Text = op.Text;
                return true;
            }
        }
        if (c == '=') {
            t.Kind = Tok::Assign;
            return true;
        }
        return false;
    }

    // A printable character is shown as itself, any other byte by its value.
    [[noreturn]] static void UnexpectedCharacter(const Token& t, char c)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        char shown[32];
        if (u >= 0x20 && u < 0x7f) {
            std::snprintf(shown, sizeof shown, "'%c'", c);
        } else {
            std::snprintf(shown, sizeof shown, "byte 0x%02X", u);
        }
        throw ParseFailure{{t.Line, t.Column, std::string("unexpected character ") + shown}};
    }

    Token NumberToken(Token& t)
    {
        const std::size_t start = pos_ - 1;
        while (IsDigit(Peek()) || Peek() == '.') {
            Advance();
        }
        if ((Peek() == 'e' || Peek() == 'E') && (IsDigit(PeekNext()) || PeekNext() == '-' || PeekNext() == '+')) {
            Advance();
            Advance();
            while (IsDigit(Peek())) {
                Advance();
            }
        }
        const std::string_view s = text_.substr(start, pos_ - start);
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), t.Number);
        if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(t.Number)) {
            throw ParseFailure{{t.Line, t.Column, "\"" + std::string(s) + "\" is not a number"}};
        }
        if (StartsName(Peek())) {
            throw ParseFailure{{t.Line, t.Column, "a name cannot start with a digit"}};
        }
        t.Kind = Tok::Number;
        return t;
    }

    // Strings may use \" \\ \n \t escapes. Two apostrophes stand for one, as names with apostrophes are written
    // that way in symbol filter terms.
    Token StringToken(Token& t, char quote)
    {
        std::string value;
        while (true) {
            if (AtEnd() || Peek() == '\n') {
                throw ParseFailure{{t.Line, t.Column, "the text is not closed by a quote before the end of the line"}};
            }
            const char c = Advance();
            if (c == quote && !(quote == '\'' && Peek() == '\'')) {
                break;
            }
            if (c == '\\' && (Peek() == '"' || Peek() == '\\' || Peek() == '\'' || Peek() == 'n' || Peek() == 't')) {
                const char e = Advance();
                value += e == 'n' ? '\n' : (e == 't' ? '\t' : e);
            } else if (c == '\'' && Peek() == '\'') {
                Advance();
                value += '\'';
            } else {
                value += c;
            }
        }
        t.Kind = Tok::String;
        t.Text = std::move(value);
        return t;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t lineStart_ = 0;
    int line_ = 1;
};

const std::map<std::string, BuiltinArray>& Builtins()
{
    static const std::map<std::string, BuiltinArray> map = {
        {"open", BuiltinArray::Open},   {"o", BuiltinArray::Open},          {"high", BuiltinArray::High},
        {"h", BuiltinArray::High},      {"low", BuiltinArray::Low},         {"l", BuiltinArray::Low},
        {"close", BuiltinArray::Close}, {"c", BuiltinArray::Close},         {"volume", BuiltinArray::Volume},
        {"v", BuiltinArray::Volume},    {"openint", BuiltinArray::OpenInt}, {"oi", BuiltinArray::OpenInt},
        {"avg", BuiltinArray::Avg},
    };
    return map;
}

std::string NumberText(double x)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

// Recursive descent, one function per precedence level (lowest first).
class Parser
{
public:
    explicit Parser(std::string_view text) : lexer_(text) { Advance(); }

    ParseResult Parse()
    {
        auto program = std::make_shared<Program>();
        program_ = program.get();
        std::vector<FormulaError> errors;
        while (current_.Kind != Tok::End) {
            try {
                ParseStatement();
            } catch (const ParseFailure& f) {
                errors.push_back(f.Error);
                if (errors.size() >= 20 || !Synchronise()) {
                    break;
                }
            }
        }
        ParseResult result;
        if (errors.empty()) {
            result.Code = std::move(program);
        }
        result.Errors = std::move(errors);
        return result;
    }

private:
    [[noreturn]] void Fail(const Token& at, std::string message)
    {
        throw ParseFailure{{at.Line, at.Column, std::move(message)}};
    }

    void Advance() { current_ = lexer_.Next(); }

    // Skips to just after the next ";" so that later statements are still checked. False when the rest of the
    // text cannot be scanned.
    bool Synchronise()
    {
        pushedBack_.reset();
        try {
            while (current_.Kind != Tok::End && current_.Kind != Tok::Semicolon) {
                Advance();
            }
            if (current_.Kind == Tok::Semicolon) {
                Advance();
            }
            return true;
        } catch (const ParseFailure&) {
            return false;
        }
    }

    static std::string Describe(const Token& t)
    {
        switch (t.Kind) {
        case Tok::End: return "the end of the formula";
        case Tok::Number: return "the number " + NumberText(t.Number);
        case Tok::String: return "a text in quotes";
        case Tok::Name: return "\"" + t.Text + "\"";
        case Tok::LParen: return "\"(\"";
        case Tok::RParen: return "\")\"";
        case Tok::Comma: return "\",\"";
        case Tok::Semicolon: return "\";\"";
        case Tok::Assign: return "\"=\"";
        case Tok::Op: return "\"" + t.Text + "\"";
        }
        return "?";
    }

    // statement := NAME "=" expression ";" | expression ";"
    void ParseStatement()
    {
        Statement s;
        s.Line = current_.Line;
        s.Column = current_.Column;
        if (current_.Kind == Tok::Name && !FindFunction(current_.Text) && !IsWordOperator(current_.Text)) {
            Token name = current_;
            Advance();
            if (current_.Kind == Tok::Assign) {
                if (name.Text == "true" || name.Text == "false" || name.Text == "null") {
                    Fail(name, "\"" + name.Text + "\" is a constant and cannot be assigned");
                }
                Advance();
                s.Expression = ParseExpression();
                ExpectSemicolon();
                s.Target = SlotFor(name.Text);
                program_->Statements.push_back(std::move(s));
                return;
            }
            pushedBack_ = name; // an expression that begins with a name
        }
        s.Expression = ParseExpression();
        ExpectSemicolon();
        program_->Statements.push_back(std::move(s));
    }

    void ExpectSemicolon()
    {
        if (current_.Kind == Tok::Assign) {
            Fail(current_, "\"=\" assigns only at the start of a statement; use \"==\" to compare");
        }
        if (current_.Kind != Tok::Semicolon) {
            Fail(current_, "expected \";\" at the end of the statement, found " + Describe(current_));
        }
        Advance();
    }

    static bool IsWordOperator(const std::string& s) { return s == "and" || s == "or" || s == "not"; }

    int SlotFor(const std::string& name) { return program_->AddVariable(name); }

    // Token access that honours one pushed-back name.
    Token& Current() { return pushedBack_ ? *pushedBack_ : current_; }
    void Consume()
    {
        if (pushedBack_) {
            pushedBack_.reset();
        } else {
            Advance();
        }
    }
    bool IsOp(const char* text) { return Current().Kind == Tok::Op && Current().Text == text; }
    bool IsWord(const char* word) { return Current().Kind == Tok::Name && Current().Text == word; }

    std::unique_ptr<Node> MakeNode(NodeKind kind, const Token& at)
    {
        auto n = std::make_unique<Node>();
        n->Kind = kind;
        n->Line = at.Line;
        n->Column = at.Column;
        return n;
    }

    std::unique_ptr<Node> Binary(Operator op, const Token& at, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
    {
        auto n = MakeNode(NodeKind::Binary, at);
        n->Op = op;
        // The evaluator walks a chain of operators down its left side in a loop (a AND b AND c ...), so a
        // chain is one level; only right operands and brackets nest.
        n->Depth = std::max(l->Kind == NodeKind::Binary ? l->Depth - 1 : l->Depth, r->Depth) + 1;
        CheckDepth(*n);
        n->Pure = l->Pure && r->Pure;
        if (n->Pure) {
            n->Text.append("(").append(std::to_string(static_cast<int>(op))).append(":").append(l->Text);
            n->Text.append(",").append(r->Text).append(")");
            LimitKey(*n);
        }
        n->Args.push_back(std::move(l));
        n->Args.push_back(std::move(r));
        return n;
    }

    std::unique_ptr<Node> Unary(Operator op, const Token& at, std::unique_ptr<Node> operand)
    {
        auto n = MakeNode(NodeKind::Unary, at);
        n->Op = op;
        n->Depth = operand->Depth + 1;
        CheckDepth(*n);
        n->Pure = operand->Pure;
        if (n->Pure) {
            n->Text.append("(")
                .append(std::to_string(static_cast<int>(op)))
                .append(":")
                .append(operand->Text)
                .append(")");
            LimitKey(*n);
        }
        n->Args.push_back(std::move(operand));
        return n;
    }

    // The text of a pure expression is the key under which the evaluator shares its result; a longer one
    // than kMaxKeyText is not shared (its parents would copy it again at every level: quadratic in a chain).
    static void LimitKey(Node& n)
    {
        if (n.Text.size() > kMaxKeyText) {
            n.Text.clear();
            n.Pure = false;
        }
    }

    void CheckDepth(const Node& n)
    {
        if (n.Depth > kMaxDepth) {
            Fail(n, "the expression is nested too deeply (more than " + std::to_string(kMaxDepth) + " levels)");
        }
    }

    // Counts the levels of recursion the parser is in, so that a hostile text cannot exhaust the stack.
    class Nesting
    {
    public:
        Nesting(Parser& p) : p_(p)
        {
            if (++p_.nesting_ > kMaxNesting) {
                --p_.nesting_;
                p_.Fail(p_.Current(),
                        "the expression is nested too deeply (more than " + std::to_string(kMaxDepth) + " levels)");
            }
        }
        ~Nesting() { --p_.nesting_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& p_;
    };

    // expression := or
    std::unique_ptr<Node> ParseExpression()
    {
        Nesting guard(*this);
        return ParseOr();
    }

    // or := and ("OR" and)*
    std::unique_ptr<Node> ParseOr()
    {
        auto left = ParseAnd();
        while (IsWord("or") || IsOp("or")) {
            Token at = Current();
            Consume();
            left = Binary(Operator::Or, at, std::move(left), ParseAnd());
        }
        return left;
    }

    // and := not ("AND" not)*
    std::unique_ptr<Node> ParseAnd()
    {
        auto left = ParseNot();
        while (IsWord("and") || IsOp("and")) {
            Token at = Current();
            Consume();
            left = Binary(Operator::And, at, std::move(left), ParseNot());
        }
        return left;
    }

    // not := ("NOT" | "!") not | bitor
    std::unique_ptr<Node> ParseNot()
    {
        Nesting guard(*this);
        if (IsWord("not") || IsOp("!")) {
            Token at = Current();
            Consume();
            return Unary(Operator::Not, at, ParseNot());
        }
        return ParseBitOr();
    }

    // bitor := bitand ("|" bitand)*
    std::unique_ptr<Node> ParseBitOr()
    {
        auto left = ParseBitAnd();
        while (IsOp("|")) {
            Token at = Current();
            Consume();
            left = Binary(Operator::BitOr, at, std::move(left), ParseBitAnd());
        }
        return left;
    }

    // bitand := equality ("&" equality)*
    std::unique_ptr<Node> ParseBitAnd()
    {
        auto left = ParseEquality();
        while (IsOp("&")) {
            Token at = Current();
            Consume();
            left = Binary(Operator::BitAnd, at, std::move(left), ParseEquality());
        }
        return left;
    }

    // equality := relation (("==" | "!=") relation)*
    std::unique_ptr<Node> ParseEquality()
    {
        auto left = ParseRelation();
        while (IsOp("==") || IsOp("!=")) {
            Token at = Current();
            const Operator op = at.Text == "==" ? Operator::Equal : Operator::NotEqual;
            Consume();
            left = Binary(op, at, std::move(left), ParseRelation());
        }
        return left;
    }

    // relation := additive (("<" | ">" | "<=" | ">=") additive)*
    std::unique_ptr<Node> ParseRelation()
    {
        auto left = ParseAdditive();
        while (IsOp("<") || IsOp(">") || IsOp("<=") || IsOp(">=")) {
            Token at = Current();
            const Operator op = at.Text == "<"    ? Operator::Less
                                : at.Text == ">"  ? Operator::Greater
                                : at.Text == "<=" ? Operator::LessEqual
                                                  : Operator::GreaterEqual;
            Consume();
            left = Binary(op, at, std::move(left), ParseAdditive());
        }
        return left;
    }

    // additive := multiplicative (("+" | "-") multiplicative)*
    std::unique_ptr<Node> ParseAdditive()
    {
        auto left = ParseMultiplicative();
        while (IsOp("+") || IsOp("-")) {
            Token at = Current();
            const Operator op = at.Text == "+" ? Operator::Add : Operator::Subtract;
            Consume();
            left = Binary(op, at, std::move(left), ParseMultiplicative());
        }
        return left;
    }

    // multiplicative := unary (("*" | "/" | "%") unary)*
    std::unique_ptr<Node> ParseMultiplicative()
    {
        auto left = ParseUnary();
        while (IsOp("*") || IsOp("/") || IsOp("%")) {
            Token at = Current();
            const Operator op = at.Text == "*"   ? Operator::Multiply
                                : at.Text == "/" ? Operator::Divide
                                                 : Operator::Modulo;
            Consume();
            left = Binary(op, at, std::move(left), ParseUnary());
        }
        return left;
    }

    // unary := ("-" | "+") unary | power
    std::unique_ptr<Node> ParseUnary()
    {
        Nesting guard(*this);
        if (IsOp("-")) {
            Token at = Current();
            Consume();
            return Unary(Operator::Negate, at, ParseUnary());
        }
        if (IsOp("+")) {
            Consume();
            return ParseUnary();
        }
        return ParsePower();
    }

    // power := primary ("^" unary)?     (right-associative, binds tighter than unary minus on its left)
    std::unique_ptr<Node> ParsePower()
    {
        auto base = ParsePrimary();
        if (IsOp("^")) {
            Token at = Current();
            Consume();
            return Binary(Operator::Power, at, std::move(base), ParseUnary());
        }
        return base;
    }

    // primary := NUMBER | STRING | NAME | NAME "(" arguments? ")" | "(" expression ")"
    std::unique_ptr<Node> ParsePrimary()
    {
        Token t = Current();
        switch (t.Kind) {
        case Tok::Number: {
            Consume();
            auto n = MakeNode(NodeKind::Number, t);
            n->Number = t.Number;
            n->Text = NumberText(t.Number);
            return n;
        }
        case Tok::String: {
            Consume();
            auto n = MakeNode(NodeKind::String, t);
            n->Text = t.Text;
            return n;
        }
        case Tok::LParen: {
            Consume();
            auto inner = ParseExpression();
            if (Current().Kind != Tok::RParen) {
                Fail(Current(), "expected \")\", found " + Describe(Current()));
            }
            Consume();
            return inner;
        }
        case Tok::Name: return ParseName(t);
        default: break;
        }
        Fail(t, "expected a value, a name or \"(\", found " + Describe(t));
    }

    std::unique_ptr<Node> ParseName(const Token& t)
    {
        Consume();
        if (Current().Kind == Tok::LParen) {
            return ParseCall(t);
        }
        if (t.Text == "true" || t.Text == "false" || t.Text == "null") {
            auto n = MakeNode(NodeKind::Number, t);
            n->Number = t.Text == "true" ? 1.0 : t.Text == "false" ? 0.0 : std::nan("");
            n->Text = t.Text;
            return n;
        }
        if (const int slot = program_->Slot(t.Text); slot >= 0) {
            auto n = MakeNode(NodeKind::Variable, t);
            n->Index = slot;
            n->Pure = false;
            return n;
        }
        if (auto it = Builtins().find(t.Text); it != Builtins().end()) {
            auto n = MakeNode(NodeKind::Builtin, t);
            n->Index = static_cast<int>(it->second);
            n->Text = "$" + std::to_string(n->Index);
            return n;
        }
        if (FindFunction(t.Text)) {
            Fail(t, "the function \"" + t.Text + "\" needs its arguments in brackets");
        }
        Fail(t, "unknown name \"" + t.Text + "\" (not assigned before this point)");
    }

    // call := NAME "(" (expression ("," expression)*)? ")"
    std::unique_ptr<Node> ParseCall(const Token& t)
    {
        const FunctionInfo& f = CalledFunction(t);
        Consume(); // "("
        auto n = MakeNode(NodeKind::Call, t);
        n->Index = FunctionIndex(f);
        ParseArguments(*n, f);
        CheckArgumentCount(t, f, static_cast<int>(n->Args.size()));
        if (f.AddsColumn && n->Args[1]->Kind != NodeKind::String) {
            Fail(*n->Args[1], "the title of AddColumn must be a text in quotes");
        }
        for (const auto& a : n->Args) {
            n->Depth = std::max(n->Depth, a->Depth + 1);
        }
        CheckDepth(*n);
        SetCallKey(*n, f);
        return n;
    }

    const FunctionInfo& CalledFunction(const Token& t)
    {
        const FunctionInfo* f = FindFunction(t.Text);
        if (!f) {
            Fail(t, "unknown function \"" + t.Text + "\"");
        }
        return *f;
    }

    // The arguments up to and including the closing bracket.
    void ParseArguments(Node& call, const FunctionInfo& f)
    {
        if (Current().Kind != Tok::RParen) {
            call.Args.push_back(ParseExpression());
            while (Current().Kind == Tok::Comma) {
                Consume();
                call.Args.push_back(ParseExpression());
            }
        }
        if (Current().Kind != Tok::RParen) {
            Fail(Current(),
                 "expected \",\" or \")\" in the call of " + std::string(f.Name) + ", found " + Describe(Current()));
        }
        Consume();
    }

    void CheckArgumentCount(const Token& t, const FunctionInfo& f, int count)
    {
        if (count >= f.MinArgs && count <= f.MaxArgs) {
            return;
        }
        std::string message = "\"";
        message.append(f.Name).append("\" takes ").append(std::to_string(f.MinArgs));
        if (f.MinArgs != f.MaxArgs) {
            message.append(" to ").append(std::to_string(f.MaxArgs));
        }
        message.append(f.MaxArgs == 1 ? " argument" : " arguments").append(", not ").append(std::to_string(count));
        Fail(t, std::move(message));
    }

    // A call is shared under its text when its arguments are pure; AddColumn never is, as it adds a column.
    void SetCallKey(Node& call, const FunctionInfo& f)
    {
        bool pure = !f.AddsColumn;
        std::string key = std::string(f.Name) + "(";
        for (std::size_t i = 0; i < call.Args.size(); ++i) {
            const Node& a = *call.Args[i];
            pure = pure && a.Pure;
            key += (i ? "," : "") + (a.Kind == NodeKind::String ? "\"" + a.Text + "\"" : a.Text);
        }
        call.Pure = pure;
        call.Text = pure ? key + ")" : std::string();
        LimitKey(call);
    }

    [[noreturn]] void Fail(const Node& at, std::string message)
    {
        throw ParseFailure{{at.Line, at.Column, std::move(message)}};
    }

    Lexer lexer_;
    Token current_;
    std::optional<Token> pushedBack_;
    Program* program_ = nullptr;
    int nesting_ = 0;
};

} // namespace

int Program::Slot(const std::string& lowerName) const
{
    auto it = SlotOfName.find(lowerName);
    return it == SlotOfName.end() ? -1 : it->second;
}

int Program::AddVariable(const std::string& lowerName)
{
    auto [it, added] = SlotOfName.try_emplace(lowerName, static_cast<int>(VariableNames.size()));
    if (added) {
        VariableNames.push_back(lowerName);
    }
    return it->second;
}

Node::~Node()
{
    // Children are freed from a list, not by recursion: a long chain of operators is as deep as it is long.
    if (Args.empty()) {
        return;
    }
    std::vector<std::unique_ptr<Node>> pending = std::move(Args);
    while (!pending.empty()) {
        std::unique_ptr<Node> n = std::move(pending.back());
        pending.pop_back();
        for (auto& a : n->Args) {
            pending.push_back(std::move(a));
        }
        n->Args.clear();
    }
}

std::string FormulaError::Text() const
{
    if (Line <= 0) {
        return Message;
    }
    return "Line " + std::to_string(Line) + ", column " + std::to_string(Column) + ": " + Message;
}

ParseResult ParseFormula(std::string_view text)
{
    try {
        Parser parser(text);
        return parser.Parse();
    } catch (const ParseFailure& f) {
        ParseResult r;
        r.Errors.push_back(f.Error);
        return r;
    }
}

} // namespace ticksieve::engine
