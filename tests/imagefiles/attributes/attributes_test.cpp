/*
 * Turns a text of `name=value` items into typed OpenEXR attributes, and converts attributes
 * between a header and the RIAttribute classes. The fixture holds one header and a wrapper around
 * it; tests write through the wrapper and then compare the type name and raw bytes that OpenEXR
 * itself would store. Errors come back as a code and a message, and in the text parser the message
 * carries a position.
 */
#include "imagefiles/attributes/attr_parser.h"
#include "imagefiles/attributes/exr_conversion.h"
#include "tests/imagefiles/packed_bytes.h"
#include "tests/support/error_assertions.h"
#include "tests/support/german_locale.h"

#include <ImfHeader.h>
#include <ImfOpaqueAttribute.h>
#include <ImfStdIO.h>
#include <ImfVersion.h>

#include <climits>

namespace kelm::test {
namespace {

/// The type name and the bytes with which OpenEXR would store an attribute.
std::string stored(const Imf::Header& header, const char* name)
{
    Imf::StdOSStream stream;
    header[name].writeValueTo(stream, Imf::EXR_VERSION);
    return header[name].typeName() + (":" + stream.str());
}

std::unique_ptr<Imf::Attribute> exrAttribute(const char* typeName, const std::string& bytes)
{
    // Registers OpenEXR's own attribute types, without which newAttribute would not know the
    // names. Calling it again does no harm.
    Imf::staticInitialize();
    std::unique_ptr<Imf::Attribute> attribute(Imf::Attribute::newAttribute(typeName));
    Imf::StdISStream stream;
    stream.str(bytes);
    attribute->readValueFrom(stream, static_cast<int>(bytes.size()), Imf::EXR_VERSION);
    return attribute;
}

template <class T>
std::string counting(int count)
{
    // Counts up from 1, so that elements swapped or dropped on the way change the bytes.
    std::string bytes;
    for (int i = 1; i <= count; ++i)
        bytes += packed(static_cast<T>(i));
    return bytes;
}

class ExtraAttributes : public testing::Test {
protected:
    TUtils::ErrorChain write(TUtils::TextRef text)
    {
        return AttrParser::WriteEXRExtraAttributes(wrapper, text);
    }

    template <class T>
    void expectRoundTrip(std::initializer_list<std::pair<const char*, int>> types)
    {
        // Each type name serves as the attribute's name too, so the types of a call do not collide
        // in the header. The copy is cloned while the temporary OpenEXR attribute still exists,
        // and the cast to a reference throws if the element type is not T.
        for (const auto& [typeName, count] : types) {
            const std::string bytes = counting<T>(count);
            const auto copy = fromExrAttribute(typeName, *exrAttribute(typeName, bytes))->clone();
            EXPECT_EQ(copy->getCount(), count);
            EXPECT_OK(addTypedAttribute(wrapper, dynamic_cast<RITypedAttribute<T>&>(*copy)));
            EXPECT_EQ(stored(header, typeName), typeName + (":" + bytes));
        }
    }

    // Must stay ahead of `wrapper`, which is built from it: members are initialised in the order
    // of their declaration.
    Imf::Header header;
    ExrHeaderWrapper wrapper{header};
};

TEST_F(ExtraAttributes, ItemsBecomeTypedAttributesUnderADecimalComma)
{
    // With a decimal comma, a conversion that follows the locale would stop at the point and read
    // 2.5 as 2.
    const GermanLocale locale;
    // A repeated name replaces the earlier value, empty items are skipped, and blanks around names
    // and values are dropped but kept inside a name. One fraction in a list makes all of it float.
    ASSERT_OK(write(" a=0;a=1; b=2.5; c=(1,2); d=(1.5, 2);; e=(1,2,3,4); f f\t= hello \n; ;"));

    EXPECT_EQ(stored(header, "a"), "int:" + packed(1));
    EXPECT_EQ(stored(header, "b"), "float:" + packed(2.5f));
    EXPECT_EQ(stored(header, "c"), "v2i:" + packed(1, 2));
    EXPECT_EQ(stored(header, "d"), "v2f:" + packed(1.5f, 2.0f));
    EXPECT_EQ(stored(header, "e"), "box2i:" + packed(1, 2, 3, 4));
    EXPECT_EQ(stored(header, "f f"), "string:hello");
}

TEST_F(ExtraAttributes, SpellingDecidesTheType)
{
    // Spelling picks the type, and the conversion then takes what it can: `+` is an integer 0 and
    // `1-2` a float 1. Integers out of range are clamped. A list with an unsupported count, an
    // empty element or trailing text stays a string as a whole, and matching quotes force a string
    // and keep its blanks.
    const std::pair<std::string, std::string> cases[] = {
        {"+", "int:" + packed(0)},
        {"+7", "int:" + packed(7)},
        {"99999999999999999999", "int:" + packed(INT_MAX)},
        {"-3000000000", "int:" + packed(INT_MIN)},
        {"1-2", "float:" + packed(1.0f)},
        {"-3.5e2", "float:" + packed(-350.0f)},
        {".5", "string:.5"},
        {"1E3", "string:1E3"},
        {"(5)", "int:" + packed(5)},
        {"(1, 2, 3.0)", "v3f:" + counting<float>(3)},
        {"(1,2,3,4,5,6,7,8,9)", "m33f:" + counting<float>(9)},
        {"(1,2,3,4,5)", "string:(1,2,3,4,5)"},
        {"()", "string:()"},
        {"(1,2,)", "string:(1,2,)"},
        {"(1, 2) x", "string:(1, 2) x"},
        {"' 12'", "string: 12"},
        {"\"a'", "string:\"a'"},
        {"'", "string:"},
    };
    for (const auto& [value, expected] : cases) {
        // Empties the header in place. The wrapper keeps working because the object remains the
        // same.
        header = Imf::Header();
        ASSERT_OK(write("v=" + value));
        EXPECT_EQ(stored(header, "v"), expected) << value;
    }
}

TEST_F(ExtraAttributes, ErrorsNameTheirPosition)
{
    // Positions count from zero, and an item without a name is reported where it starts, blanks
    // included. Quotes do not protect a semicolon: the last text splits into q='x and y', and the
    // second part ends at 15 without an equals sign.
    const struct {
        const char* text;
        int code;
        const char* message;
    } cases[] = {
        {nullptr, 0, ""},
        {"  =1", -1, "attribute name expected at position 0"},
        {"a=  ;", -2, "attribute value expected at position 4"},
        {"abc", -3, "Unexpected end of stream at position 3"},
        {" \t", -3, "Unexpected end of stream at position 0"},
        {"abc;d=1", -4, "Unexpected token ';' at position 3"},
        {"a=1=2", -4, "Unexpected token '=' at position 3"},
        {"kept=1; q='x;y'", -3, "Unexpected end of stream at position 15"},
    };
    for (const auto& [text, code, message] : cases) {
        const auto error = write(text);
        EXPECT_EQ(error.code(), code) << message;
        EXPECT_STREQ(error.message(), message);
    }
    // Items ahead of the error have already been written and stay.
    EXPECT_EQ(stored(header, "kept"), "int:" + packed(1));
}

TEST_F(ExtraAttributes, RefusalsAreErrorsAndNotExceptions)
{
    // A header already has a compression attribute of another type, and OpenEXR throws when an int
    // is to replace it, as it does for an empty name. Both must arrive as error codes.
    EXPECT_EQ(write("compression=1").code(), -1);
    EXPECT_EQ(addTypedAttribute(wrapper, RIScalarAttribute<int>("", 1)).code(), -1);
    EXPECT_STREQ(addTypedAttribute(wrapper, RIArrayAttribute<float>("a", {1.0f})).message(),
                 "Invalid attibute type (2)");
}

TEST_F(ExtraAttributes, NumericTypesSurviveTheWayOutOfAHeaderAndBack)
{
    expectRoundTrip<int>({{"int", 1}, {"v2i", 2}, {"v3i", 3}, {"box2i", 4}});
    expectRoundTrip<float>(
        {{"float", 1}, {"v2f", 2}, {"v3f", 3}, {"box2f", 4}, {"m33f", 9}, {"m44f", 16}});
    expectRoundTrip<double>({{"double", 1}, {"v2d", 2}, {"v3d", 3}, {"m33d", 9}, {"m44d", 16}});
}

TEST_F(ExtraAttributes, ImportTakesTextsAndArraysAndNothingElse)
{
    // A stringvector is stored as a length and the characters for each text. The local name hides
    // the function `stored` in this test.
    const std::string stored = packed(2, std::string("ab"), 1, std::string("c"));
    const auto texts = fromExrAttribute("t", *exrAttribute("stringvector", stored))->clone();
    EXPECT_EQ(texts->getKind(), RIAttribute::Kind::kArray);
    EXPECT_EQ(texts->getElementType(), RIAttribute::ElementType::kText);
    EXPECT_EQ(dynamic_cast<RIArrayAttribute<TUtils::CharString>&>(*texts).getValues()[1], "c");

    EXPECT_EQ(fromExrAttribute("f", *exrAttribute("floatvector", counting<float>(5)))->getCount(),
              5);
    // A type without a counterpart gives null, whereas an opaque attribute that merely calls
    // itself `int` fails the typed cast and throws.
    EXPECT_EQ(fromExrAttribute("c", header["compression"]), nullptr);
    EXPECT_THROW(fromExrAttribute("o", Imf::OpaqueAttribute("int")), Iex::TypeExc);
}

} // namespace
} // namespace kelm::test
