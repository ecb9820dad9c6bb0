// Named, typed values that an image file carries beside the image.
#pragma once

#include "foundation/containers/table.h"
#include "foundation/text/char_string.h"

#include <array>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

/// Never changes once it is built.
class RIAttribute {
public:
    enum class Kind { kText, kScalar, kArray, kVector, kMatrix };
    enum class ElementType { kText, kInt, kFloat, kDouble };

    virtual ~RIAttribute() = default;

    const TUtils::CharString& getName() const { return name; }

    virtual Kind getKind() const = 0;
    virtual ElementType getElementType() const = 0;
    virtual int getCount() const = 0;
    virtual std::unique_ptr<RIAttribute> clone() const = 0;

protected:
    explicit RIAttribute(TUtils::CharString name) : name(std::move(name)) {}
    RIAttribute(const RIAttribute&) = default;

private:
    TUtils::CharString name;
};

/// What every attribute with elements of type `T` is; cast to it after `getElementType`.
template <class T>
class RITypedAttribute : public RIAttribute {
public:
    virtual std::span<const T> getValues() const = 0;

    int getCount() const final { return static_cast<int>(getValues().size()); }

    ElementType getElementType() const final
    {
        if constexpr (std::is_same_v<T, int>) {
            return ElementType::kInt;
        } else if constexpr (std::is_same_v<T, float>) {
            return ElementType::kFloat;
        } else if constexpr (std::is_same_v<T, double>) {
            return ElementType::kDouble;
        } else {
            static_assert(std::is_same_v<T, TUtils::CharString>);
            return ElementType::kText;
        }
    }

protected:
    using RIAttribute::RIAttribute;
};

/// An attribute that holds its elements in a `Storage`. The aliases below name the ones in use.
template <RIAttribute::Kind kKind, class T, class Storage>
class RIStoredAttribute final : public RITypedAttribute<T> {
public:
    RIStoredAttribute(TUtils::CharString name, Storage values)
        : RITypedAttribute<T>(std::move(name)), values(std::move(values))
    {}

    RIAttribute::Kind getKind() const override { return kKind; }

    std::span<const T> getValues() const override
    {
        if constexpr (std::is_same_v<Storage, T>)
            return {&values, 1};
        else
            return {values.data(), values.size()};
    }

    std::unique_ptr<RIAttribute> clone() const override
    {
        return std::make_unique<RIStoredAttribute>(*this);
    }

private:
    Storage values;
};

using RIStringAttribute =
    RIStoredAttribute<RIAttribute::Kind::kText, TUtils::CharString, TUtils::CharString>;

template <class T>
using RIScalarAttribute = RIStoredAttribute<RIAttribute::Kind::kScalar, T, T>;

template <class T>
using RIArrayAttribute = RIStoredAttribute<RIAttribute::Kind::kArray, T, TUtils::Table<T>>;

/// Four components are a rectangle: minimum x, minimum y, maximum x, maximum y.
template <class T, int kSize>
using RIVectorAttribute = RIStoredAttribute<RIAttribute::Kind::kVector, T, std::array<T, kSize>>;

/// Row by row.
template <class T, int kSize>
using RIMatrixAttribute =
    RIStoredAttribute<RIAttribute::Kind::kMatrix, T, std::array<T, kSize * kSize>>;

/// Owns its attributes; none is null.
class RIAttributeList {
public:
    /// Ignores null.
    void add(std::unique_ptr<RIAttribute> attribute)
    {
        if (attribute)
            attributes.append(std::move(attribute));
    }

    void clear() { attributes.clear(); }

    int count() const { return attributes.count(); }
    const RIAttribute& operator[](int index) const { return *attributes[index]; }
    const std::unique_ptr<RIAttribute>* begin() const { return attributes.begin(); }
    const std::unique_ptr<RIAttribute>* end() const { return attributes.end(); }

private:
    TUtils::Table<std::unique_ptr<RIAttribute>> attributes;
};
