/*
 * Connects nodes to Box2D and to the camera's view of the world. A Body2D creates its Box2D body
 * in awake, and after each step the body's position is copied back to its node, so movement flows
 * from Box2D to the node except in teleport, which writes both. Colliders are not Box2D shapes
 * here: they register with PhysicsWorld and answer point queries from their node's position and
 * scale. Camera converts between screen and world coordinates around its own node.
 */
#include <box2d/box2d.h>

#include <algorithm>

#include "engine/body2d.h"
#include "engine/camera.h"
#include "engine/collider2d.h"
#include "engine/node.h"
#include "engine/physics_world.h"
#include "engine/properties.h"
#include "engine/world.h"

namespace wordsky {

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld() : world_(std::make_unique<b2World>(b2Vec2(0.0f, -9.81f))) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::step(float seconds) {
    if (world_->GetBodyCount() == 0) return;
    // Eight velocity iterations and three position iterations per step.
    world_->Step(seconds, 8, 3);
    for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
        // This is the pointer that Body2D::awake stored in the body definition.
        auto* body = reinterpret_cast<Body2D*>(b->GetUserData().pointer);
        if (body) body->syncNode();
    }
}

Collider2D* PhysicsWorld::overlapPoint(Vec2 point) const {
    Collider2D* best = nullptr;
    for (Collider2D* c : colliders_) {
        if (!c->isActiveAndEnabled() || !c->containsPoint(point)) continue;
        if (!best) {
            best = c;
            continue;
        }
        const float z = c->node().position.z;
        const float bestZ = best->node().position.z;
        // Smaller z wins and order only breaks ties: a hit at z -1 with order 2 beats one at z 0
        // with order 5, but at equal z order 5 wins.
        if (z < bestZ || (z == bestZ && c->order() > best->order())) best = c;
    }
    return best;
}

void PhysicsWorld::add(Collider2D* collider) {
    colliders_.push_back(collider);
}

void PhysicsWorld::remove(Collider2D* collider) {
    std::erase(colliders_, collider);
}

// ---- Body2D ----

void Body2D::configure(Properties& p, const std::vector<TemplateElement>&) {
    gravityScale_ = p.number("gravityScale", gravityScale_);
    mass_ = p.number("mass", mass_);
    // The property is the opposite of the field, so it is negated on the way in and out:
    // simulated_ true offers false as the default for "kinematic".
    simulated_ = !p.boolean("kinematic", !simulated_);
}

void Body2D::awake() {
    b2BodyDef def;
    def.type = simulated_ ? b2_dynamicBody : b2_kinematicBody;
    def.position.Set(node().position.x, node().position.y);
    def.gravityScale = gravityScale_;
    def.fixedRotation = true;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    body_ = world().physics().box2d().CreateBody(&def);
    // Has to follow CreateBody, because setMass reaches Box2D only once body_ is set. No fixtures
    // are added here, so the mass comes from this call and not from shape densities.
    setMass(mass_);
}

void Body2D::onDestroy() {
    if (body_ && hasWorld()) world().physics().box2d().DestroyBody(body_);
    body_ = nullptr;
}

void Body2D::setGravityScale(float scale) {
    gravityScale_ = scale;
    if (body_) body_->SetGravityScale(scale);
}

void Body2D::setMass(float mass) {
    mass_ = mass;
    // Only dynamic bodies take a mass in Box2D; for a kinematic one the value waits in mass_ until
    // setSimulated applies it.
    if (!body_ || !simulated_) return;
    b2MassData data;
    data.mass = mass;
    data.center.SetZero();
    // Zero inertia is enough because awake creates the body with fixed rotation.
    data.I = 0.0f;
    body_->SetMassData(&data);
}

Vec2 Body2D::velocity() const {
    if (!body_) return {};
    const b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Body2D::setVelocity(Vec2 velocity) {
    if (body_) body_->SetLinearVelocity({velocity.x, velocity.y});
}

void Body2D::addForce(Vec2 force) {
    // Box2D clears forces after every step, which makes this a one-step push.
    if (body_ && simulated_) body_->ApplyForceToCenter({force.x, force.y}, true);
}

void Body2D::halt() {
    if (!body_) return;
    // Putting a body to sleep clears its velocities and its pending force; it wakes at once.
    body_->SetAwake(false);
    body_->SetAwake(true);
}

void Body2D::teleport(Vec2 position) {
    node().position.x = position.x;
    node().position.y = position.y;
    // Without this the next syncNode would put the node back at the body's old position.
    if (body_) body_->SetTransform({position.x, position.y}, 0.0f);
}

void Body2D::setSimulated(bool simulated) {
    simulated_ = simulated;
    if (!body_) return;
    body_->SetType(simulated ? b2_dynamicBody : b2_kinematicBody);
    if (simulated) {
        // SetType recomputes the mass from the fixtures, so the configured mass must be applied
        // again.
        setMass(mass_);
    } else {
        // A kinematic body keeps moving at its last velocity, so it is stopped explicitly.
        body_->SetLinearVelocity({0.0f, 0.0f});
    }
}

void Body2D::syncNode() {
    if (!body_) return;
    const b2Vec2 p = body_->GetPosition();
    node().position.x = p.x;
    node().position.y = p.y;
}

// ---- Collider2D ----

void Collider2D::configure(Properties& p, const std::vector<TemplateElement>&) {
    if (p.has("radius")) setCircle(p.number("radius", radius_));
    if (p.has("size")) setBox(p.vec2("size", size_));
}

void Collider2D::awake() {
    static std::uint64_t counter = 0;
    // The counter is shared by all colliders and only grows, so a later awake means a higher order
    // for the tie-break in overlapPoint.
    order_ = ++counter;
    world().physics().add(this);
}

void Collider2D::onDestroy() {
    if (hasWorld()) world().physics().remove(this);
}

bool Collider2D::containsPoint(Vec2 point) const {
    const Vec2 center{node().position.x, node().position.y};
    const Vec2 d = point - center;
    const float sx = std::abs(node().scale.x);
    const float sy = std::abs(node().scale.y);
    // A circle stays a circle under uneven scale by taking the larger factor: radius 2 at scale
    // (1, 3) reaches 6. A box scales per axis, and points on the edge count as inside.
    if (shape_ == Shape::Circle) return d.length() <= radius_ * std::max(sx, sy);
    return std::abs(d.x) <= size_.x * 0.5f * sx && std::abs(d.y) <= size_.y * 0.5f * sy;
}

const std::string& Collider2D::tag() const {
    return node().tag();
}

// ---- Camera ----

void Camera::configure(Properties& p, const std::vector<TemplateElement>&) {
    orthographicSize_ = p.number("orthographicSize", orthographicSize_);
    background_ = p.color("background", background_);
}

Vec2 Camera::screenToWorld(Vec2 screen) const {
    const float aspect = kScreenWidth / kScreenHeight;
    const float halfH = orthographicSize_;
    const float halfW = halfH * aspect;
    // The screen centre maps to the camera's position; a quarter of the way across gives (0.25 -
    // 0.5) * 2 * halfW, half of halfW to the left.
    return {node().position.x + (screen.x / kScreenWidth - 0.5f) * 2.0f * halfW,
            node().position.y + (screen.y / kScreenHeight - 0.5f) * 2.0f * halfH};
}

// The inverse of screenToWorld; it divides by the view size, so orthographicSize_ must not be
// zero.
Vec2 Camera::worldToScreen(Vec2 world) const {
    const float aspect = kScreenWidth / kScreenHeight;
    const float halfH = orthographicSize_;
    const float halfW = halfH * aspect;
    return {((world.x - node().position.x) / (2.0f * halfW) + 0.5f) * kScreenWidth,
            ((world.y - node().position.y) / (2.0f * halfH) + 0.5f) * kScreenHeight};
}

Camera* Camera::main(World& world) {
    // A camera in the scene takes precedence over a persistent one, and cameras on inactive nodes
    // are passed over.
    for (Node* root : {&world.sceneRoot(), &world.persistentRoot()}) {
        if (auto* cam = root->getComponentInChildren<Camera>()) return cam;
    }
    return nullptr;
}

// ---- SpriteRenderer ----

void SpriteRenderer::configure(Properties& p, const std::vector<TemplateElement>&) {
    sprite_ = p.string("sprite", sprite_);
    color_ = p.color("color", color_);
    size_ = p.vec2("size", size_);
    sortingOrder_ = p.integer("sortingOrder", sortingOrder_);
}

}  // namespace wordsky
