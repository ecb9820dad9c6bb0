// JSON values to and from compact text.
#pragma once

#include "foundation/json/json.h"

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

namespace kelm::test {

// A parse error fails the test but does not end it; the caller still gets the document.
inline JsonDocument parseJson(const std::string& text)
{
    JsonDocument document;
    EXPECT_FALSE(document.Parse(text.c_str()).HasParseError()) << text;
    return document;
}

// Accept returns false when the writer refuses a value, such as a NaN.
inline std::string jsonText(const JsonValue& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer writer(buffer);
    EXPECT_TRUE(value.Accept(writer));
    return buffer.GetString();
}

} // namespace kelm::test
