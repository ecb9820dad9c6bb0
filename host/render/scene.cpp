/*
 * Averages random camera rays through five spheres and a floor to get one pixel. `Scene::trace`
 * seeds a tracer from the pixel and the pass, and its rays draw from one random sequence, so the
 * order of the draws is part of the result. A ray's nearest hit fills the sample's surface values;
 * then `gatherLight` adds each lamp's share and follows mirror reflections, or `debugColor`
 * supplies a colour instead.
 */
#include "host/render/scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace host {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kSurfaceOffset = 1e-3f;
constexpr float kFar = 1e3f;
// The spheres take the ids from 2 on, in array order, and 0 is left for a ray that hits nothing.
constexpr int kFloorId = 1;

// clang-format off
Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector operator*(Vector a, float f) { return {a.x * f, a.y * f, a.z * f}; }
float dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(Vector a) { return std::sqrt(dot(a, a)); }
Vector normalised(Vector a) { return a * (1 / length(a)); }
float fraction(float value) { return value - std::floor(value); }
// clang-format on

struct Ray {
    Vector origin;
    // Of unit length, which `distanceTo` relies on by leaving out the division by its square.
    Vector direction;
};

struct Material {
    Color diffuse;
    float mirror;
};

struct Sphere {
    Vector centre;
    float radius;
    Material material;
};

struct Light {
    Vector centre;
    float radius;
    Color power;
};

/// The rim light lies outside the gamut, which puts values below 0 into the image.
constexpr Light kLights[kLightCount] = {
    {{-5, 7, 4}, 1.2f, {92, 74, 54}},
    {{6, 6, 7}, 4.0f, {22, 28, 40}},
    {{4, 3, -5}, 0.7f, {-1.5f, 22, 34}},
};

struct Hit {
    float distance;
    int objectId;
    Vector position;
    Vector normal;
    TUtils::Vector2 uv;
    Material material;
    float coverage; ///< The floor fades out towards the horizon.
};

/// A small generator whose sequence depends only on its seed.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}

    float next()
    {
        std::uint64_t bits = state += 0x9E3779B97F4A7C15;
        bits = (bits ^ bits >> 30) * 0xBF58476D1CE4E5B9;
        bits = (bits ^ bits >> 27) * 0x94D049BB133111EB;
        return static_cast<float>(bits >> 40) / (1 << 24);
    }

    Vector direction()
    {
        // Bands of equal height on a sphere have equal area, so an even height and an even angle
        // spread the directions evenly.
        const float y = 2 * next() - 1;
        const float angle = 2 * kPi * next();
        const float ring = std::sqrt(1 - y * y);
        return {ring * std::cos(angle), y, ring * std::sin(angle)};
    }

private:
    std::uint64_t state;
};

/// Traces the rays of one pixel.
class Tracer {
public:
    Tracer(const Scene& scene, std::uint64_t seed) : scene(scene), random(seed)
    {
        const float phase = static_cast<float>(scene.take) * 0.9f;
        spheres.back().centre = {0.5f + 1.1f * std::sin(phase), 0.35f, 2.3f};
    }

    Sample traceCameraRay(int x, int y);

private:
    std::optional<Hit> intersect(const Ray& ray) const;
    std::optional<Hit> intersectFloor(const Ray& ray) const;
    bool isBlocked(const Ray& ray, float distance) const;
    void gatherLight(const Ray& ray, const Hit& hit, Color weight, int bounces, Sample& sample);
    Color debugColor(const Hit& hit);

    const Scene& scene;
    Random random;
    // The order sets the object ids. The last sphere has no centre here, since the constructor
    // places it by the take.
    std::array<Sphere, 5> spheres = {{
        {{0, 1, 0}, 1, {{0.72f, 0.09f, 0.06f}, 0.05f}},
        {{-2.1f, 0.75f, 0.5f}, 0.75f, {{0.04f, 0.04f, 0.04f}, 0.8f}},
        {{2, 0.65f, 0.6f}, 0.65f, {{0.85f, 0.85f, 0.8f}, 0.04f}},
        {{-1, 0.3f, 2}, 0.3f, {{0.9f, 0.55f, 0.08f}, 0.05f}},
        {{}, 0.35f, {{0.06f, 0.3f, 0.75f}, 0.05f}},
    }};
};

/// `kFar` when the ray misses.
float distanceTo(const Sphere& sphere, const Ray& ray)
{
    const Vector toCentre = sphere.centre - ray.origin;
    const float along = dot(toCentre, ray.direction);
    // The squared radius less the squared distance from the centre to the ray's line. With the
    // centre 5 ahead and a radius of 1 it is 1 - 25 + 25 = 1, so the near side lies at 5 - 1 = 4.
    // A ray that starts inside gets a negative distance and counts as a miss.
    const float inside = sphere.radius * sphere.radius - dot(toCentre, toCentre) + along * along;
    const float distance = inside > 0 ? along - std::sqrt(inside) : 0;
    return distance > 0 ? distance : kFar;
}

Sample Tracer::traceCameraRay(int x, int y)
{
    const float turn = 0.12f * std::sin(static_cast<float>(scene.take));
    const Vector eye{9 * std::sin(turn), 2.9f, 9 * std::cos(turn)};
    const Vector forward = normalised(Vector{0, 0.55f, 0} - eye);
    const Vector right{std::cos(turn), 0, -std::sin(turn)};
    const Vector up = normalised(Vector{0, 1, 0} - forward * forward.y);

    const float pixel = 0.8f / static_cast<float>(scene.width);
    // Halving as a float keeps the half pixel of an odd size: a width of 5 starts at -2.5. The
    // random part spreads the rays over the pixel, which smooths edges.
    const float u = (static_cast<float>(2 * x - scene.width) / 2 + random.next()) * pixel;
    const float v = (static_cast<float>(scene.height - 2 * y) / 2 - random.next()) * pixel;
    const Ray ray{eye, normalised(forward + right * u + up * v)};

    Sample sample;
    const auto hit = intersect(ray);
    if (!hit)
        return sample;

    sample.diffuse = hit->material.diffuse * hit->coverage;
    sample.alpha = hit->coverage;
    sample.depth = hit->distance / 20;
    sample.objectId = hit->objectId;
    sample.normal = hit->normal;
    sample.uv = hit->uv;
    // Relies on the order of the enumerators: Beauty, Isolate and Lighting are lit, and the later
    // ones show debug colours.
    if (scene.shading <= Shading::Lighting)
        gatherLight(ray, *hit, Color(hit->coverage), 2, sample);
    else
        sample.lights[0] = debugColor(*hit) * hit->coverage;
    return sample;
}

std::optional<Hit> Tracer::intersect(const Ray& ray) const
{
    std::optional<Hit> nearest = intersectFloor(ray);
    int id = kFloorId;
    for (const Sphere& sphere : spheres) {
        // Counted before a sphere can be skipped, so that hiding others does not shift the ids.
        ++id;
        const float distance = distanceTo(sphere, ray);
        const bool hidden = scene.shading == Shading::Isolate && id != scene.selectedObject;
        if (hidden || distance >= (nearest ? nearest->distance : kFar))
            continue;

        const Vector position = ray.origin + ray.direction * distance;
        const Vector normal = normalised(position - sphere.centre);
        // u is 0.5 towards +z, and v runs from 0 at the bottom to 1 at the top. The clamp keeps a
        // cosine rounded past 1 from giving NaN.
        const TUtils::Vector2 uv{0.5f + std::atan2(normal.x, normal.z) / (2 * kPi),
                                 std::acos(std::clamp(-normal.y, -1.0f, 1.0f)) / kPi};
        nearest = Hit{distance, id, position, normal, uv, sphere.material, 1};
    }
    return nearest;
}

std::optional<Hit> Tracer::intersectFloor(const Ray& ray) const
{
    const bool hidden = scene.shading == Shading::Isolate && scene.selectedObject != kFloorId;
    if (hidden || ray.direction.y >= 0)
        return std::nullopt;

    const float distance = -ray.origin.y / ray.direction.y;
    const Vector position = ray.origin + ray.direction * distance;
    // Full within 4 units of the origin and gone at 16. At 10 it is 0.5, which the hit stores
    // squared, as 0.25.
    const float coverage = std::min((16 - length(position)) / 12, 1.0f);
    if (coverage <= 0)
        return std::nullopt;

    const bool dark = (fraction(position.x / 2) < 0.5f) != (fraction(position.z / 2) < 0.5f);
    const TUtils::Vector2 uv{fraction(position.x / 16), fraction(position.z / 16)};
    const Material material{Color(dark ? 0.2f : 0.3f), 0.08f};
    return Hit{distance, kFloorId, position, {0, 1, 0}, uv, material, coverage * coverage};
}

bool Tracer::isBlocked(const Ray& ray, float distance) const
{
    // The floor is left out, since no sphere or lamp reaches below it. Spheres that Isolate hides
    // still cast shadows.
    return std::ranges::any_of(spheres,
                               [&](auto& sphere) { return distanceTo(sphere, ray) < distance; });
}

// `weight` is the share of this surface's light that reaches the camera; each reflection
// multiplies it by the mirror value and the next hit's coverage. With 2 bounces, up to three
// surfaces in a row add light.
void Tracer::gatherLight(const Ray& ray, const Hit& hit, Color weight, int bounces, Sample& sample)
{
    const Material material =
        scene.shading == Shading::Lighting ? Material{Color(0.5f), 0} : hit.material;
    const Vector origin = hit.position + hit.normal * kSurfaceOffset;
    const Ray mirrored{origin, ray.direction - hit.normal * (2 * dot(ray.direction, hit.normal))};

    for (int i = 0; i < kLightCount; ++i) {
        const Light& light = kLights[i];
        const Vector toLight = light.centre + random.direction() * light.radius - origin;
        const float distance = length(toLight);
        const Ray shadowRay{origin, normalised(toLight)};
        const float facing = dot(hit.normal, shadowRay.direction);
        if (facing <= 0 || isBlocked(shadowRay, distance))
            continue;

        const float alignment =
            std::max(dot(mirrored.direction, normalised(light.centre - origin)), 0.0f);
        // A smaller lamp gives a tighter and brighter highlight: radius 4 gives an exponent of 100
        // and a peak of 20, radius 0.7 about 571 and 114.
        const float sharpness = 400 / light.radius;
        const float highlight =
            hit.objectId == kFloorId ? 0 : sharpness / 5 * std::pow(alignment, sharpness);
        const Color reflected = material.diffuse * facing + Color(highlight * material.mirror);
        sample.lights[i] +=
            weight * reflected * light.power * scene.lightMultipliers[i] / (distance * distance);
    }

    if (const auto next = bounces > 0 ? intersect(mirrored) : std::nullopt)
        gatherLight(mirrored, *next, weight * material.mirror * next->coverage, bounces - 1,
                    sample);
}

Color Tracer::debugColor(const Hit& hit)
{
    switch (scene.shading) {
    case Shading::Occlusion: {
        // A unit normal plus a random unit vector favours directions near the normal, as diffuse
        // light does. The factor 0.99 keeps the sum from being zero, which has no direction.
        const Vector direction = normalised(hit.normal + random.direction() * 0.99f);
        return Color(intersect({hit.position + hit.normal * kSurfaceOffset, direction}) ? 0.0f
                                                                                        : 0.8f);
    }
    case Shading::Wireframe:
        return Color(std::min(fraction(hit.uv.x * 24), fraction(hit.uv.y * 16)) < 0.08f ? 0.01f
                                                                                        : 0.4f);
    case Shading::Normals:
        return Color(hit.normal.x + 1, hit.normal.y + 1, hit.normal.z + 1) / 2;
    default:
        return {hit.uv.x, hit.uv.y, 0};
    }
}

} // namespace

Sample Scene::trace(int x, int y, int pass, int count) const
{
    const auto pixel = static_cast<std::uint64_t>(y) * width + x;
    // The pass fills the low 20 bits and the pixel number those above, so pixel 3 in pass 5 gives
    // 3 * 1048576 + 5. A pass of 1048576 or more would run into the pixel's bits.
    Tracer tracer(*this, pixel << 20 | pass);

    // This ray is traced even for a `count` below 1, and its depth, id, normal and uv stay in the
    // result.
    Sample mean = tracer.traceCameraRay(x, y);
    // A running mean, which needs no sum: the values 2, 4 and 9 give 2, then 3, then 3 + (9 - 3) /
    // 3 = 5.
    for (int rays = 2; rays <= count; ++rays) {
        const Sample next = tracer.traceCameraRay(x, y);
        const float share = 1 / static_cast<float>(rays);
        for (int i = 0; i < kLightCount; ++i)
            mean.lights[i] += (next.lights[i] - mean.lights[i]) * share;
        mean.diffuse += (next.diffuse - mean.diffuse) * share;
        mean.alpha += (next.alpha - mean.alpha) * share;
    }
    return mean;
}

} // namespace host
