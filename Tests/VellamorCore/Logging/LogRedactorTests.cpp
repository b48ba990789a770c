#include "Logging/LogRedactor.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using vellamor::LogRedactor;

namespace {

// Input -> redacted output. The rules run in a fixed order; the deep-link and
// preview cases fail if their rules swap with a later one.
// clang-format off
const std::pair<const char16_t*, const char16_t*> kCases[] = {
    // JWT: three dot-separated parts
    {u"got eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.s1g-_x end", u"got <redacted-jwt> end"},
    {u"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0 end", u"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0 end"},
    {u"EYJa.b.c", u"<redacted-jwt>"},
    // cloud API key: twenty characters after the prefix at least
    {u"k AIza01234567890123456789 x", u"k <redacted-key> x"},
    {u"k AIza0123456789012345678 x", u"k AIza0123456789012345678 x"},
    {u"key=AIza01234567890123456789&a=1", u"key=<redacted>&a=1"},
    // deep links: the query goes, up to a blank, comma or closing bracket
    {u"open vellamor://auth?state=abc&code=xyz, done", u"open vellamor://auth?<redacted>, done"},
    {u"(vellamor://pair/confirm?token=t1) x", u"(vellamor://pair/confirm?<redacted>) x"},
    {u"[vellamor://auth?code=1]", u"[vellamor://auth?<redacted>]"},
    {u"vellamor://auth?code=1\u3000完成", u"vellamor://auth?<redacted>\u3000完成"},
    {u"vellamor://auth/done now", u"vellamor://auth/done now"},
    {u"VELLAMOR://Auth?code=1", u"vellamor://Auth?<redacted>"},
    // credential parameters, also as the end of a longer name; an empty value stays
    {u"GET /cb?token=abc&state=s1 HTTP/1.1", u"GET /cb?token=<redacted>&state=s1 HTTP/1.1"},
    {u"CODE=ABC123 rest", u"CODE=<redacted> rest"},
    {u"token=a&code=b&user=c", u"token=<redacted>&code=<redacted>&user=c"},
    {u"monkey=banana", u"monkey=<redacted>"},
    {u"password=hunter2&user=bob", u"password=<redacted>&user=bob"},
    {u"passwd=x y", u"passwd=<redacted> y"},
    {u"token=&next=1", u"token=&next=1"},
    // percent-encoded
    {u"u=x%3Frefresh_token%3Dabc&next=1", u"u=x%3Frefresh_token%3D<redacted>&next=1"},
    {u"code%3dabc", u"code%3D<redacted>"},
    {u"r=a%26password%3Dpw", u"r=a%26password%3D<redacted>"},
    // authorization: the whole value to the end of its line, whatever the scheme
    {u"Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln", u"authorization: <redacted>"},
    {u"Authorization: Bearer abc123 next", u"authorization: <redacted>"},
    {u"authorization: Basic dXNlcjpwYXNz", u"authorization: <redacted>"},
    {u"AUTHORIZATION: token ghp_x", u"authorization: <redacted>"},
    {u"Authorization:abc123 rest", u"authorization: <redacted>"},
    {u"Authorization: Bearer", u"authorization: <redacted>"},
    {u"Authorization: Digest abc", u"authorization: <redacted>"},
    {u"Authorization: Negotiate abc\nnext", u"authorization: <redacted>\nnext"},
    // private headers only
    {u"X-Admin-Token: v", u"x-Admin-Token: <redacted>"},
    {u"X-Api-Key:abc def", u"x-Api-Key: <redacted> def"},
    {u"x-vellamor-device-id: 123", u"x-vellamor-device-id: <redacted>"},
    {u"X-Request-Id: 123", u"X-Request-Id: 123"},
    // a header name ends the value before it, also an empty one
    {u"X-Admin-Token: X-Api-Key: S", u"X-Admin-Token: x-Api-Key: <redacted>"},
    {u"x-api-key:X-Vellamor-Device-Id:S", u"x-api-key:x-Vellamor-Device-Id: <redacted>"},
    {u"X-Admin-Token: T1X-Api-Key: S", u"x-Admin-Token: <redacted>x-Api-Key: <redacted>"},
    // previews, quoted or up to a blank or comma
    {u"final preview=\"hello world\" len=11", u"final preview=<redacted> len=11"},
    {u"preview=\"a, b\", n=2", u"preview=<redacted>, n=2"},
    {u"preview=hello, len=5", u"preview=<redacted>, len=5"},
    {u"preview=\"hello", u"preview=<redacted>"},
    {u"preview=\"\" x", u"preview=<redacted> x"},
    // an empty value takes nothing, and no rule reaches the next line
    {u"code=\nAuthorization: Bearer S", u"code=\nauthorization: <redacted>"},
    {u"Authorization:\nX-Admin-Token: S", u"Authorization:\nx-Admin-Token: <redacted>"},
    {u"Authorization: \r\nX-Api-Key:\tS", u"Authorization: \r\nx-Api-Key: <redacted>"},
    {u"token= code=S", u"token= code=<redacted>"},
    {u"secret=\u2028password=S", u"secret=\u2028password=<redacted>"},
    {u"vellamor://auth\n?code=S", u"vellamor://auth\n?code=<redacted>"},
    {u"preview=\"a\nb\" token=S", u"preview=<redacted>\nb\" token=<redacted>"},
    // a lone surrogate anywhere switches no rule off
    {u"\xD800 token=S", u"\uFFFD token=<redacted>"},
    {u"x-api-key: S \xDC00\xD83D\xDE00", u"x-api-key: <redacted> \uFFFD\U0001F600"},
    // the hotkey's own line names no secret
    {u"hotkey tap started mode=hold hotkey=Right Ctrl", u"hotkey tap started mode=hold hotkey=Right Ctrl"},
    {u"custom hotkey enabled: hotkey=38 modifiers=262144 fn=false",
     u"custom hotkey enabled: hotkey=38 modifiers=262144 fn=false"},
    {u"u=x%3Fhotkey%3DF5", u"u=x%3Fhotkey%3DF5"},
    // nothing to hide
    {u"", u""},
    {u"dictation finished in 812 ms", u"dictation finished in 812 ms"},
};
// clang-format on

TEST(LogRedactor, Rules)
{
    for (const auto& [input, expected] : kCases) {
        SCOPED_TRACE(QString::fromUtf16(input).toStdString());
        EXPECT_EQ(LogRedactor::redact(QString::fromUtf16(input)), QString::fromUtf16(expected));
    }
}

TEST(LogRedactor, RedactingTwiceChangesNothingMore)
{
    for (const auto& [input, expected] : kCases) {
        const QString once = LogRedactor::redact(QString::fromUtf16(input));
        EXPECT_EQ(LogRedactor::redact(once), once) << once.toStdString();
    }
}

TEST(LogRedactorBulk, KeepsOrderAndCountsChangedLinesAndRealReplacements)
{
    EXPECT_EQ(LogRedactor::redactBulk({}).changed, 0);
    EXPECT_EQ(LogRedactor::redactBulk({}).replaced, 0);
    const QStringList lines = {QStringLiteral("password=a&secret=b&token=c"), QString(), QStringLiteral("login ok"),
                               QStringLiteral("key=2")};
    const auto result = LogRedactor::redactBulk(lines);
    EXPECT_EQ(result.out, QStringList({QStringLiteral("password=<redacted>&secret=<redacted>&token=<redacted>"),
                                       QString(), QStringLiteral("login ok"), QStringLiteral("key=<redacted>")}));
    EXPECT_EQ(result.changed, 2);
    EXPECT_EQ(result.replaced, 4);
    EXPECT_EQ(LogRedactor::redactBulk(result.out).replaced, 0) << "a redacted value is not replaced again";
}

TEST(LogRedactor, SameResultFromManyThreadsAtOnce)
{
    const QString input = QStringLiteral("token=1&x=2 preview=\"p\" Authorization: Bearer abc");
    const QString expected = QStringLiteral("token=<redacted>&x=2 preview=<redacted> authorization: <redacted>");
    std::atomic<int> mismatches {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (LogRedactor::redact(input) != expected)
                    ++mismatches;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
