/*
 * Turns a typed filter into a tree of conditions by recursive descent. A small lexer holds one
 * token of look-ahead, and three mutually recursive methods read OR, AND and single conditions,
 * each leaving the token after its own part as the current one. The first error is stored in the
 * reader; parsing then unwinds with empty results and the caller gets that reason. Column names
 * are matched against the given list while reading, so a finished tree names only listed columns.
 */
#include "sessiondb/reportfiltertext.h"

#include <QLocale>

namespace {

// The text is kept for error messages, column names and keyword checks; the value is set for
// numbers and quoted texts alone, and the operator counts only when the kind is Op.
struct Token
{
    enum Kind : uint8_t { End, Name, Number, Text, Op, Open, Close, And, Or, Not, Like } kind = End;
    QString text;
    QVariant value;
    ReportCondition::Op op = ReportCondition::Op::Equal;
};

// Serves a single read: position, token and error are never set back to their start.
class FilterReader
{
public:
    FilterReader(const QString& text, const QStringList& columns) : text_(text), columns_(columns) {}

    std::optional<ReportFilter> read(QString* error)
    {
        // Loads the first token, which the grammar methods expect to find waiting.
        next();
        std::optional<ReportCondition> all = expression();
        // A complete expression must use up the whole text: "Lap > 3 5" parses as far as 3 and is
        // then refused because of the 5.
        if (all && token_.kind != Token::End)
            fail(QStringLiteral("unexpected \"%1\"").arg(token_.text));
        // Checked even when an expression came back. In "Lap > 3 'abc" the condition is complete
        // before the open quote fails, and that failure leaves an End token, which looks like a
        // proper end.
        if (!error_.isEmpty()) {
            if (error)
                *error = error_;
            return std::nullopt;
        }
        return ReportFilter{*all};
    }

private:
    void fail(const QString& why)
    {
        // The first reason is the one nearest the cause; errors raised while the parser unwinds
        // must not replace it.
        if (error_.isEmpty())
            error_ = why;
    }

    void next()
    {
        // A fresh token has kind End, which is what running out of text and most early returns
        // after an error leave behind.
        token_ = Token{};
        while (at_ < text_.size() && text_.at(at_).isSpace())
            ++at_;
        if (at_ >= text_.size())
            return;
        const QChar c = text_.at(at_);
        const qsizetype start = at_;
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            token_.kind = c == QLatin1Char('(') ? Token::Open : Token::Close;
            token_.text = c;
            ++at_;
            return;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString value;
            ++at_;
            while (at_ < text_.size()) {
                // A doubled quote stands for one quote character inside the text: 'it''s' gives
                // it's. The other kind of quote needs no doubling.
                if (text_.at(at_) == c) {
                    if (at_ + 1 < text_.size() && text_.at(at_ + 1) == c) {
                        value += c;
                        at_ += 2;
                        continue;
                    }
                    break;
                }
                value += text_.at(at_++);
            }
            if (at_ >= text_.size()) {
                fail(QStringLiteral("a text without its closing quote"));
                return;
            }
            ++at_;
            token_.kind = Token::Text;
            // The token text keeps its quotes as typed for messages, while the value holds the
            // unquoted characters.
            token_.text = text_.mid(start, at_ - start);
            token_.value = value;
            return;
        }
        if (c == QLatin1Char('[')) {
            const qsizetype end = text_.indexOf(QLatin1Char(']'), at_);
            if (end < 0) {
                fail(QStringLiteral("a name without its closing bracket"));
                at_ = text_.size();
                return;
            }
            // A bracketed word is a Name whatever it spells, so [And] can be a column although a
            // bare And is a keyword. The name ends at the first closing bracket.
            token_.kind = Token::Name;
            token_.text = text_.mid(at_ + 1, end - at_ - 1);
            at_ = end + 1;
            return;
        }
        static const struct
        {
            const char* text;
            ReportCondition::Op op;
        } kOps[] = {{"<=", ReportCondition::Op::LessOrEqual}, {">=", ReportCondition::Op::GreaterOrEqual},
                    {"<>", ReportCondition::Op::NotEqual},    {"!=", ReportCondition::Op::NotEqual},
                    {"=", ReportCondition::Op::Equal},        {"<", ReportCondition::Op::Less},
                    {">", ReportCondition::Op::Greater}};
        // The first match wins, so the two-character signs have to stand before the one-character
        // ones; otherwise "<=" would be read as "<" followed by a stray "=".
        for (const auto& op : kOps) {
            const QLatin1StringView sign(op.text);
            if (QStringView(text_).mid(at_).startsWith(sign)) {
                token_.kind = Token::Op;
                token_.op = op.op;
                token_.text = sign;
                at_ += sign.size();
                return;
            }
        }
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+')) {
            ++at_;
            while (at_ < text_.size() && (text_.at(at_).isDigit() || text_.at(at_) == QLatin1Char('.') ||
                                          text_.at(at_) == QLatin1Char('e') || text_.at(at_) == QLatin1Char('E')))
                ++at_;
            token_.text = text_.mid(start, at_ - start);
            bool ok = false;
            const double number = QLocale::c().toDouble(token_.text, &ok);
            if (!ok) {
                fail(QStringLiteral("\"%1\" is not a number").arg(token_.text));
                return;
            }
            token_.kind = Token::Number;
            // Numbers written without a point and without a fraction become integers: 12 and 1e3
            // give the integers 12 and 1000, whereas 12.0 and 12.5 stay doubles.
            const qint64 whole = qint64(number);
            token_.value =
                double(whole) == number && !token_.text.contains(QLatin1Char('.')) ? QVariant(whole) : QVariant(number);
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            // Plus and minus belong to a name once it has begun, so "Gap-1" is one name and not a
            // name followed by a number.
            while (at_ < text_.size() && (text_.at(at_).isLetterOrNumber() || text_.at(at_) == QLatin1Char('_') ||
                                          text_.at(at_) == QLatin1Char('+') || text_.at(at_) == QLatin1Char('-')))
                ++at_;
            token_.text = text_.mid(start, at_ - start);
            // Keywords are recognised in any case, but only as whole words: "Order" stays a name.
            const QString word = token_.text.toUpper();
            token_.kind = word == QLatin1String("AND")    ? Token::And
                          : word == QLatin1String("OR")   ? Token::Or
                          : word == QLatin1String("NOT")  ? Token::Not
                          : word == QLatin1String("LIKE") ? Token::Like
                                                          : Token::Name;
            return;
        }
        token_.text = c;
        fail(QStringLiteral("unexpected \"%1\"").arg(c));
        // Skipping to the end makes further calls yield End, so nothing after the bad character is
        // read.
        at_ = text_.size();
    }

    // expression := term { OR term }
    std::optional<ReportCondition> expression()
    {
        // OR binds weakest because its operands are whole terms: "A=1 OR B=2 AND C=3" becomes
        // Or(A, And(B, C)). A lone term is returned as it is, without an Or around it.
        std::optional<ReportCondition> first = term();
        if (!first || token_.kind != Token::Or)
            return first;
        ReportCondition any;
        any.op = ReportCondition::Op::Or;
        any.terms.push_back(*first);
        // Further operands join the same list, so "A=1 OR B=2 OR C=3" gives one Or with three
        // terms instead of nested pairs.
        while (token_.kind == Token::Or && error_.isEmpty()) {
            next();
            std::optional<ReportCondition> more = term();
            if (!more)
                return std::nullopt;
            any.terms.push_back(*more);
        }
        return any;
    }

    // term := factor { AND factor }
    std::optional<ReportCondition> term()
    {
        std::optional<ReportCondition> first = factor();
        if (!first || token_.kind != Token::And)
            return first;
        ReportCondition all;
        all.op = ReportCondition::Op::And;
        all.terms.push_back(*first);
        while (token_.kind == Token::And && error_.isEmpty()) {
            next();
            std::optional<ReportCondition> more = factor();
            if (!more)
                return std::nullopt;
            all.terms.push_back(*more);
        }
        return all;
    }

    // factor := NOT factor | "(" expression ")" | name operator value | name LIKE text
    std::optional<ReportCondition> factor()
    {
        if (!error_.isEmpty())
            return std::nullopt;
        if (token_.kind == Token::Not) {
            next();
            // NOT takes just the next factor, so "NOT A=1 AND B=2" means And(Not(A), B);
            // parentheses are needed to negate both.
            std::optional<ReportCondition> inner = factor();
            if (!inner)
                return std::nullopt;
            ReportCondition negated;
            negated.op = ReportCondition::Op::Not;
            negated.terms.push_back(*inner);
            return negated;
        }
        if (token_.kind == Token::Open) {
            next();
            std::optional<ReportCondition> inner = expression();
            if (!inner)
                return std::nullopt;
            if (token_.kind != Token::Close) {
                fail(QStringLiteral("a \"(\" without its \")\""));
                return std::nullopt;
            }
            // Steps past the closing parenthesis so that the caller sees the AND, OR or end behind
            // it.
            next();
            return inner;
        }
        if (token_.kind != Token::Name) {
            fail(token_.kind == Token::End ? QStringLiteral("a condition is missing")
                                           : QStringLiteral("\"%1\" is not a column").arg(token_.text));
            return std::nullopt;
        }
        ReportCondition condition;
        for (const QString& column : columns_)
            if (column.compare(token_.text, Qt::CaseInsensitive) == 0)
                condition.column = column;
        if (condition.column.isEmpty()) {
            fail(QStringLiteral("\"%1\" is not a column").arg(token_.text));
            return std::nullopt;
        }
        next();
        if (token_.kind == Token::Like) {
            condition.op = ReportCondition::Op::Like;
        } else if (token_.kind == Token::Op) {
            condition.op = token_.op;
        } else {
            fail(QStringLiteral("a comparison is missing after \"%1\"").arg(condition.column));
            return std::nullopt;
        }
        next();
        const bool like = condition.op == ReportCondition::Op::Like;
        // LIKE accepts a quoted pattern only; the other operators also take a number. A bare word
        // is refused on the right side, so two columns cannot be compared with each other.
        if (token_.kind == Token::Text || (!like && token_.kind == Token::Number)) {
            condition.value = token_.value;
            next();
            return condition;
        }
        fail(like ? QStringLiteral("LIKE takes a quoted text")
                  : QStringLiteral("\"%1\" is not a number or a quoted text").arg(token_.text));
        return std::nullopt;
    }

    // Text and columns are held by reference and must outlive the reader, which holds for the
    // single call that creates and uses it.
    const QString& text_;
    const QStringList& columns_;
    qsizetype at_ = 0;
    Token token_;
    QString error_;
};

} // namespace

std::optional<ReportFilter> ParseReportFilterText(const QString& text, const QStringList& columns, QString* error)
{
    // Blank text has to be caught here, since the reader would report it as a missing condition.
    if (text.trimmed().isEmpty())
        return ReportFilter{};
    return FilterReader(text, columns).read(error);
}
