#include "Logging/LogRedactor.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using vellamor::LogRedactor;

namespace {

struct RedactionCase {
    const char* name;
    const char16_t* input;
    const char16_t* expected;
};

void PrintTo(const RedactionCase& c, std::ostream* os) { *os << c.name; }

class LogRedactorRules : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(LogRedactorRules, RedactsAsExpected)
{
    const auto& c = GetParam();
    EXPECT_EQ(LogRedactor::redact(QString::fromUtf16(c.input)), QString::fromUtf16(c.expected));
}

// clang-format off
const RedactionCase kCases[] = {
    // JWT
    {"JwtInText", u"got eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.s1g-_x end", u"got <redacted-jwt> end"},
    {"JwtNeedsThreeParts", u"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0 end", u"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0 end"},
    {"JwtPrefixIsCaseInsensitive", u"EYJa.b.c", u"<redacted-jwt>"},
    // cloud API key
    {"ApiKeyTwentyCharsAfterPrefix", u"k AIza01234567890123456789 x", u"k <redacted-key> x"},
    {"ApiKeyNineteenCharsStays", u"k AIza0123456789012345678 x", u"k AIza0123456789012345678 x"},
    {"ApiKeyAsParameterValue", u"key=AIza01234567890123456789&a=1", u"key=<redacted>&a=1"},
    // deep links
    {"DeepLinkStateAndCode", u"open vellamor://auth?state=abc&code=xyz, done", u"open vellamor://auth?<redacted>, done"},
    {"DeepLinkQueryEndsAtParenthesis", u"(vellamor://pair/confirm?token=t1) x", u"(vellamor://pair/confirm?<redacted>) x"},
    {"DeepLinkQueryEndsAtBracket", u"[vellamor://auth?code=1]", u"[vellamor://auth?<redacted>]"},
    {"DeepLinkQueryEndsAtIdeographicSpace", u"vellamor://auth?code=1\u3000完成", u"vellamor://auth?<redacted>\u3000完成"},
    {"DeepLinkWithoutQueryStays", u"vellamor://auth/done now", u"vellamor://auth/done now"},
    {"DeepLinkSchemeWrittenLowerCase", u"VELLAMOR://Auth?code=1", u"vellamor://Auth?<redacted>"},
    // credential parameters
    {"TokenParameterKeepsFollowingParameter", u"GET /cb?token=abc&state=s1 HTTP/1.1", u"GET /cb?token=<redacted>&state=s1 HTTP/1.1"},
    {"CapitalNameKeptInCapitals", u"CODE=ABC123 rest", u"CODE=<redacted> rest"},
    {"EveryParameterInQuery", u"token=a&code=b&user=c", u"token=<redacted>&code=<redacted>&user=c"},
    {"ApiKeyName", u"api_key=zzz", u"api_key=<redacted>"},
    {"ApikeyName", u"apikey=zzz", u"apikey=<redacted>"},
    {"NameEndingInKey", u"monkey=banana", u"monkey=<redacted>"},
    {"NameEndingInToken", u"access_token=abc&x=1", u"access_token=<redacted>&x=1"},
    {"NameEndingInCode", u"authcode=42", u"authcode=<redacted>"},
    {"Password", u"password=hunter2&user=bob", u"password=<redacted>&user=bob"},
    {"Passwd", u"passwd=x y", u"passwd=<redacted> y"},
    {"ClientSecret", u"client_secret=s3&id=7", u"client_secret=<redacted>&id=7"},
    {"RefreshToken", u"refresh_token=r1", u"refresh_token=<redacted>"},
    {"ParameterWithoutValueStays", u"token=&next=1", u"token=&next=1"},
    // percent-encoded
    {"EncodedRefreshToken", u"u=x%3Frefresh_token%3Dabc&next=1", u"u=x%3Frefresh_token%3D<redacted>&next=1"},
    {"EncodedLowerCaseSeparatorWrittenUpper", u"code%3dabc", u"code%3D<redacted>"},
    {"EncodedPassword", u"r=a%26password%3Dpw", u"r=a%26password%3D<redacted>"},
    // authorization
    {"BearerJwt", u"Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln", u"authorization: <redacted>"},
    {"BearerOpaque", u"Authorization: Bearer abc123", u"authorization: <redacted>"},
    {"BearerOpaqueFollowedByText", u"Authorization: Bearer abc123 next", u"authorization: <redacted> next"},
    {"Basic", u"authorization: Basic dXNlcjpwYXNz", u"authorization: <redacted>"},
    {"TokenScheme", u"AUTHORIZATION: token ghp_x", u"authorization: <redacted>"},
    {"NoScheme", u"Authorization:abc123 rest", u"authorization: <redacted> rest"},
    {"SchemeWordAlone", u"Authorization: Bearer", u"authorization: <redacted>"},
    {"OtherSchemeTakesOnlyFirstWord", u"Authorization: Digest abc", u"authorization: <redacted> abc"},
    // private headers
    {"AdminToken", u"X-Admin-Token: v", u"x-Admin-Token: <redacted>"},
    {"ApiKeyHeader", u"X-Api-Key:abc def", u"x-Api-Key: <redacted> def"},
    {"VellamorHeader", u"x-vellamor-device-id: 123", u"x-vellamor-device-id: <redacted>"},
    {"OtherHeaderStays", u"X-Request-Id: 123", u"X-Request-Id: 123"},
    // previews
    {"QuotedPreview", u"final preview=\"hello world\" len=11", u"final preview=<redacted> len=11"},
    {"QuotedPreviewWithComma", u"preview=\"a, b\", n=2", u"preview=<redacted>, n=2"},
    {"UnquotedPreview", u"preview=hello, len=5", u"preview=<redacted>, len=5"},
    {"UnterminatedQuote", u"preview=\"hello", u"preview=<redacted>"},
    {"EmptyQuotedPreview", u"preview=\"\" x", u"preview=<redacted> x"},
    // nothing to hide
    {"Empty", u"", u""},
    {"PlainText", u"dictation finished in 812 ms", u"dictation finished in 812 ms"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, LogRedactorRules, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogRedactor, RedactingTwiceChangesNothingMore)
{
    for (const auto& c : kCases) {
        const QString once = LogRedactor::redact(QString::fromUtf16(c.input));
        EXPECT_EQ(LogRedactor::redact(once), once) << c.name;
    }
}

TEST(LogRedactorBulk, EmptyListGivesEmptyListAndZero)
{
    const auto result = LogRedactor::redactBulk({});
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_EQ(result.changed, 0);
}

TEST(LogRedactorBulk, CountsChangedLinesNotSubstitutions)
{
    const QStringList lines = {
        QStringLiteral("login ok"),
        QStringLiteral("retry password=a&secret=b&token=c"),
    };
    const auto result = LogRedactor::redactBulk(lines);
    EXPECT_EQ(result.changed, 1);
    EXPECT_EQ(result.out,
              QStringList({QStringLiteral("login ok"),
                           QStringLiteral("retry password=<redacted>&secret=<redacted>&token=<redacted>")}));
}

TEST(LogRedactorBulk, KeepsOrderAndLength)
{
    const QStringList lines = {QStringLiteral("code=1"), QString(), QStringLiteral("a"), QStringLiteral("key=2")};
    const auto result = LogRedactor::redactBulk(lines);
    EXPECT_EQ(result.out, QStringList({QStringLiteral("code=<redacted>"), QString(), QStringLiteral("a"),
                                       QStringLiteral("key=<redacted>")}));
    EXPECT_EQ(result.changed, 2);
}

TEST(LogRedactor, SameResultFromManyThreadsAtOnce)
{
    const QString input = QStringLiteral("Authorization: Bearer abc token=1&x=2 preview=\"p\"");
    const QString expected = QStringLiteral("authorization: <redacted> token=<redacted>&x=2 preview=<redacted>");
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

TEST(LogRedactorDeathTest, PatternThatDoesNotCompileIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(LogRedactor::compileRule(QStringLiteral("(unclosed")),
                 "LogRedactor 正则编译失败: \\(unclosed");
}

} // namespace
