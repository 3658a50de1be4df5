// The streaming reader of ".kavro-mesh" documents: a SAX handler that keeps a stack of the containers
// it is inside and reads each value by its place in the document.

#include "procedural/procedural_mesh_cache_reader.hpp"

#include "document/document_constants.hpp"
#include "document/json_rules.hpp"
#include "document/load_budget.hpp"
#include "procedural/procedural_constants.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace kavro_engine {

namespace {

// The details of a cache past its budget, as the reader and the writer give them.
std::string vertexBudgetRefusal(const MeshCacheBudget& budget)
{
    return std::string(kMeshCacheVertexBudgetExceeded) + std::to_string(budget.vertices);
}

std::string recordBudgetRefusal(const MeshCacheBudget& budget)
{
    return std::string(kMeshCacheRecordBudgetExceeded) + std::to_string(budget.records);
}

using Json = nlohmann::json;
using Traits = std::char_traits<char>;

// The library's id of a parse error, which a document nested too deep fails with.
constexpr int kJsonParseErrorId = 101;

// The bytes of the stream, at most a bound: past it the input ends early and `exceeded` is set.
class BoundedBytes {
public:
    BoundedBytes(std::streambuf& bytes, std::uint64_t maxBytes) : bytes_(bytes), left_(maxBytes) {}

    bool atEnd()
    {
        if (Traits::eq_int_type(bytes_.sgetc(), Traits::eof())) return true;
        if (left_ > 0) return false;
        exceeded_ = true;
        return true;
    }
    char current() { return Traits::to_char_type(bytes_.sgetc()); }
    void advance()
    {
        bytes_.sbumpc();
        --left_;
        ++consumed_;
    }
    std::uint64_t consumed() const { return consumed_; }
    bool exceeded() const { return exceeded_; }

private:
    std::streambuf& bytes_;
    std::uint64_t left_;
    std::uint64_t consumed_ = 0;
    bool exceeded_ = false;
};

// An input iterator over BoundedBytes for the library's parser; a default one is the end.
class BoundedByteIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    BoundedByteIterator() = default;
    explicit BoundedByteIterator(BoundedBytes& source) : source_(&source) {}

    char operator*() const { return source_->current(); }
    BoundedByteIterator& operator++()
    {
        source_->advance();
        return *this;
    }
    BoundedByteIterator operator++(int)
    {
        BoundedByteIterator before = *this;
        source_->advance();
        return before;
    }
    friend bool operator==(const BoundedByteIterator& a, const BoundedByteIterator& b)
    {
        return a.ended() == b.ended();
    }

private:
    bool ended() const { return source_ == nullptr || source_->atEnd(); }
    BoundedBytes* source_ = nullptr;
};

// The document's parts in the order a tree reader meets them; a fault of an earlier part is the one
// reported. The mesh's keys double as the parts they fill.
enum Part : std::size_t {
    FormatPart,
    MeshPart, // "mesh" missing or not an object
    Vertices,
    Edges,
    Triangles,
    Materials,
    TriangleMaterials,
    TriangleEdges,
    TriangleClusters,
    EdgeClusters,
    BoundsWidth,
    BoundsHeight,
    IndicesPart,
    Groups,
    Warnings,
    PartCount,
    NoPart = PartCount,
};

enum MaterialMember : std::size_t { MaterialId, MaterialName, MaterialColor, MaterialMemberCount };

enum GroupMember : std::size_t {
    GroupId,
    GroupName,
    GroupParent,
    GroupEdges,
    GroupTriangles,
    GroupMinX,
    GroupMinY,
    GroupMaxX,
    GroupMaxY,
    GroupMemberCount,
};

constexpr std::size_t kNoMember = static_cast<std::size_t>(-1);

// The reads a value may fail, each with the library's (or the rule set's) own message.
enum class Check : std::uint8_t {
    Made,          // the message is already made
    Int32,         // readNumber into an int32_t
    Uint32,        // readNumber into a uint32_t
    Float,         // readNumber into a float
    OptionalIndex, // readOptionalIndex
    Text,          // a string
    ColorEntry,    // a float of a colour list, as the library converts it
    FloatList,     // a list of floats, from a value that is no array
    RootObject,    // the document, with "format" looked up in it
    MeshObject,    // "mesh", with "vertices" looked up in it
    ElementObject, // a material or group, with "id" looked up in it
    FirstEntry,    // the first entry of a tuple that is no array
    MissingEntry,  // the entry of a short tuple at the index held in `value`
};

// The first fault of a part or member, kept as the value that failed and the read it failed: its
// message is made only when the fault is reported. A repeated key replaces a faulty value as often as
// the file repeats it, and each message is made by raising the library's exception, which costs far
// more than the key's bytes.
struct PendingFault {
    Check check = Check::Made;
    Json value;
    std::string message; // Check::Made
};
using Fault = std::optional<PendingFault>;

// Whether `read` of the value fails, decided without raising.
bool readFails(Check check, const Json& value)
{
    const bool number = value.is_number() || value.is_boolean();
    switch (check) {
    case Check::Int32:
    case Check::Float:
    case Check::OptionalIndex:
    case Check::ColorEntry: return !number;
    case Check::Uint32:
        // An unsigned field refuses a number that is negative once truncated.
        if (!number) return true;
        if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>() < 0;
        return value.is_number_float() && std::trunc(value.get<double>()) < 0.0;
    case Check::Text: return !value.is_string();
    case Check::RootObject:
    case Check::MeshObject:
    case Check::ElementObject: return !value.is_object();
    default: return true;
    }
}

// Runs the failing read once, for its message.
std::string faultMessage(const PendingFault& fault)
{
    if (fault.check == Check::Made) return fault.message;
    const Json& value = fault.value;
    try {
        switch (fault.check) {
        case Check::Int32: {
            int32_t out = 0;
            readNumber(value, out);
            break;
        }
        case Check::Uint32: {
            uint32_t out = 0;
            readNumber(value, out);
            break;
        }
        case Check::Float: {
            float out = 0.0f;
            readNumber(value, out);
            break;
        }
        case Check::OptionalIndex: {
            int64_t out = 0;
            readNumber(value, out);
            break;
        }
        case Check::Text: (void)value.get<std::string>(); break;
        case Check::ColorEntry: (void)value.get<float>(); break;
        case Check::FloatList: (void)value.get<std::vector<float>>(); break;
        case Check::RootObject: requireJsonObject(value, "format"); break;
        case Check::MeshObject: requireJsonObject(value, "vertices"); break;
        case Check::ElementObject: requireJsonObject(value, "id"); break;
        case Check::FirstEntry: (void)value.at(0); break;
        case Check::MissingEntry: (void)Json(Json::value_t::array).at(value.get<std::size_t>()); break;
        case Check::Made: break;
        }
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

Fault madeFault(std::string message)
{
    return PendingFault{Check::Made, Json(), std::move(message)};
}

// An element with a faulty member is not kept, and its first fault in member order becomes the list's.
template <std::size_t N> bool elementRead(const std::array<Fault, N>& members, Fault& list)
{
    for (const Fault& fault : members) {
        if (!fault) continue;
        if (!list) list = *fault;
        return false;
    }
    return true;
}

// Reads a value as the tree reader does, unless a fault is already there: when the check says the read
// fails, the value and the check become the fault instead. True when it read.
template <class Read> bool attempt(Fault& fault, Check check, const Json& value, Read&& read)
{
    if (fault) return false;
    if (readFails(check, value)) {
        fault = PendingFault{check, value, {}};
        return false;
    }
    try {
        read();
        return true;
    } catch (const std::exception& error) {
        fault = madeFault(error.what());
    }
    return false;
}

// A fault of a value that fails whatever it holds.
void fail(Fault& fault, Check check, const Json& value)
{
    if (!fault) fault = PendingFault{check, value, {}};
}

void failNotAList(Fault& fault, std::string_view key, const Json& value)
{
    if (fault) return;
    std::string message = "\"";
    message.append(key).append("\" must be an array, but is ").append(value.type_name());
    fault = madeFault(std::move(message));
}

// Indices that may hold "none": stored as unsigned 32-bit values, so 4294967295 reads back as -1.
int32_t readOptionalIndex(const Json& value)
{
    int64_t index = 0;
    readNumber(value, index);
    return static_cast<int32_t>(static_cast<uint32_t>(index));
}

// Every stored index must lie within the list it points into (or be "none" where one may be):
// the renderer reads them unchecked. Fails naming the first one that does not.
template <class Index>
void requireIndex(Index index, std::size_t count, bool noneAllowed, std::string_view list, std::size_t entry,
                  std::size_t corner, std::string_view target)
{
    const bool none = noneAllowed && static_cast<int64_t>(index) == -1;
    if (none || (static_cast<int64_t>(index) >= 0 && static_cast<uint64_t>(index) < count)) return;
    throw std::runtime_error("\"" + std::string(list) + "\" entry " + std::to_string(entry) + " index " +
                             std::to_string(corner) + " is " + std::to_string(index) + ", past the " +
                             std::to_string(count) + " " + std::string(target));
}

template <class Tuple>
void requireTupleIndices(const std::vector<Tuple>& tuples, std::size_t count, bool noneAllowed, std::string_view list,
                         std::string_view target)
{
    for (std::size_t n = 0; n < tuples.size(); ++n)
        for (std::size_t corner = 0; corner < tuples[n].size(); ++corner)
            requireIndex(tuples[n][corner], count, noneAllowed, list, n, corner, target);
}

void requireMeshIndices(const PreviewMesh& mesh)
{
    requireTupleIndices(mesh.edges, mesh.vertices.size(), false, "edges", "vertices");
    requireTupleIndices(mesh.triangles, mesh.vertices.size(), false, "triangles", "vertices");
    for (std::size_t n = 0; n < mesh.triangleMaterials.size(); ++n)
        requireIndex(mesh.triangleMaterials[n], mesh.materials.size(), true, "triangleMaterials", n, 0, "materials");
    requireTupleIndices(mesh.triangleEdges, mesh.edges.size(), true, "triangleEdges", "edges");
}

// The keys of the parts that are read from one key.
constexpr std::array<std::pair<std::string_view, Part>, 12> kPartKeys = {{
    {"vertices", Vertices},
    {"edges", Edges},
    {"triangles", Triangles},
    {"materials", Materials},
    {"triangleMaterials", TriangleMaterials},
    {"triangleEdges", TriangleEdges},
    {"triangleClusters", TriangleClusters},
    {"edgeClusters", EdgeClusters},
    {"boundsWidth", BoundsWidth},
    {"boundsHeight", BoundsHeight},
    {"semanticGroups", Groups},
    {"warnings", Warnings},
}};

Part meshKeyPart(std::string_view key)
{
    for (const auto& [name, part] : kPartKeys)
        if (name == key && part <= BoundsHeight) return part;
    return NoPart;
}

std::string_view partKey(Part part)
{
    for (const auto& [name, listed] : kPartKeys)
        if (listed == part) return name;
    return {};
}

std::size_t groupMember(std::string_view key)
{
    constexpr std::array<std::string_view, GroupMemberCount> kKeys = {
        "id", "name", "parentId", "edgeIndices", "triangleIndices", "minX", "minY", "maxX", "maxY"};
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        if (kKeys[i] == key) return i;
    return kNoMember;
}

std::size_t materialMember(std::string_view key)
{
    if (key == "id") return MaterialId;
    if (key == "name") return MaterialName;
    if (key == "baseColor") return MaterialColor;
    return kNoMember;
}

// Entries of a tuple that are read; further ones are ignored.
std::size_t tupleWidth(Part part)
{
    return part == Edges ? 2 : 3;
}

class MeshCacheReader {
public:
    MeshCacheReader(ProceduralGenerationResult& result, const BoundedBytes& bytes, const MeshCacheBudget& budget)
        : result_(result), bytes_(bytes), budget_(budget)
    {
        stack_.reserve(16);
    }

    // --- SAX events ---
    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return scalar(Json(value)); }
    bool string(Json::string_t& value) { return scalar(Json(std::move(value))); }
    bool binary(Json::binary_t&) { return true; } // JSON text has no binary values
    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(Json::string_t& name);

    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

    // The outcome once the whole document has been parsed.
    MeshCacheRead finish();

private:
    enum class Kind : std::uint8_t { Skipped, Document, Mesh, List, Tuple, Material, Color, Group };

    struct Frame {
        Kind kind = Kind::Skipped;
        Part part = NoPart;             // the list's part, for lists, tuples and the members below
        std::size_t member = kNoMember; // objects: the key met last; group lists: the member they fill
        std::uint32_t count = 0;        // entries met (tuples, colours)
    };

    bool scalar(Json&& value);
    bool open(Json::value_t type);
    bool close();
    // Reads a value, or opens a container (given as an empty value of its kind), where it stands.
    void place(const Json& value);

    void documentValue(Frame& frame, const Json& value);
    void meshValue(Frame& frame, const Json& value);
    void listElement(Frame& frame, const Json& value);
    void tupleEntry(Frame& frame, const Json& value);
    void materialValue(Frame& frame, const Json& value);
    void groupValue(Frame& frame, const Json& value);
    void finishTuple(const Frame& frame);
    void finishMaterial();
    void finishGroup();
    void clearPart(std::size_t part);
    // Ends the read when one more record would pass the budget (the lists of a repeated key are gone,
    // so only the records held count).
    void requireRecordRoom() const
    {
        const std::size_t held =
            result_.mesh.materials.size() + result_.semanticGroups.size() + result_.warnings.size();
        if (held >= budget_.records) throw std::runtime_error(recordBudgetRefusal(budget_));
    }
    Fault& listFault(const Frame& frame);

    void push(Kind kind, Part part = NoPart, std::size_t member = kNoMember)
    {
        pushed_ = true;
        stack_.push_back({kind, part, member, 0});
    }

    ProceduralGenerationResult& result_;
    const BoundedBytes& bytes_;
    MeshCacheBudget budget_;
    std::vector<Frame> stack_;
    bool pushed_ = false; // whether the container being opened got its own frame
    std::array<Fault, PartCount> faults_;
    int32_t format_ = 0;
    bool meshMet_ = false;

    // The element being read: one tuple, one material with its colour, one group.
    std::array<float, 3> vertex_{};
    std::array<uint32_t, 3> corners_{};
    TriangleEdgeIndices sides_{};
    PreviewMaterial material_;
    bool materialNamed_ = false;
    std::array<float, 4> color_{};
    std::uint32_t colorCount_ = 0;
    bool colorMet_ = false;
    std::array<Fault, MaterialMemberCount> materialFaults_;
    SemanticGroup group_;
    std::array<Fault, GroupMemberCount> groupFaults_;
};

Fault& MeshCacheReader::listFault(const Frame& frame)
{
    if (frame.member == kNoMember) return faults_[frame.part];
    if (frame.kind == Kind::Color) return materialFaults_[MaterialColor];
    return groupFaults_[frame.member];
}

void MeshCacheReader::clearPart(std::size_t part)
{
    PreviewMesh& mesh = result_.mesh;
    faults_[part].reset();
    switch (part) {
    case Vertices: mesh.vertices = {}; break;
    case Edges: mesh.edges = {}; break;
    case Triangles: mesh.triangles = {}; break;
    case Materials: mesh.materials = {}; break;
    case TriangleMaterials: mesh.triangleMaterials = {}; break;
    case TriangleEdges: mesh.triangleEdges = {}; break;
    case TriangleClusters: mesh.triangleClusters = {}; break;
    case EdgeClusters: mesh.edgeClusters = {}; break;
    case BoundsWidth: mesh.boundsWidth = 1.0f; break;
    case BoundsHeight: mesh.boundsHeight = 1.0f; break;
    case Groups: result_.semanticGroups = {}; break;
    case Warnings: result_.warnings = {}; break;
    default: break;
    }
}

bool MeshCacheReader::key(Json::string_t& name)
{
    Frame& frame = stack_.back();
    switch (frame.kind) {
    case Kind::Document:
        // A repeated key replaces what the earlier one gave, as in a parsed tree.
        if (name == "format") {
            frame.member = FormatPart;
            format_ = 0;
            faults_[FormatPart].reset();
        } else if (name == "mesh") {
            frame.member = MeshPart;
            meshMet_ = true;
            faults_[MeshPart].reset();
            for (std::size_t part = Vertices; part <= BoundsHeight; ++part)
                clearPart(part);
        } else if (name == "semanticGroups" || name == "warnings") {
            frame.member = name == "warnings" ? Warnings : Groups;
            clearPart(frame.member);
        } else {
            frame.member = kNoMember;
        }
        break;
    case Kind::Mesh: {
        const Part part = meshKeyPart(name);
        frame.member = part == NoPart ? kNoMember : part;
        if (part != NoPart) clearPart(part);
        break;
    }
    case Kind::Material:
        frame.member = materialMember(name);
        if (frame.member == MaterialId) material_.id.clear();
        if (frame.member == MaterialName) materialNamed_ = false;
        if (frame.member == MaterialColor) {
            colorMet_ = false;
            colorCount_ = 0;
        }
        if (frame.member != kNoMember) materialFaults_[frame.member].reset();
        break;
    case Kind::Group:
        frame.member = groupMember(name);
        if (frame.member == GroupEdges) group_.edgeIndices.clear();
        if (frame.member == GroupTriangles) group_.triangleIndices.clear();
        if (frame.member != kNoMember) groupFaults_[frame.member].reset();
        break;
    default: break;
    }
    return true;
}

bool MeshCacheReader::scalar(Json&& value)
{
    pushed_ = false;
    place(value);
    return true;
}

bool MeshCacheReader::open(Json::value_t type)
{
    if (stack_.size() >= kJsonMaxNestingDepth)
        throw Json::parse_error::create(kJsonParseErrorId, static_cast<std::size_t>(bytes_.consumed()),
                                        std::string(kJsonTooDeepMessage), nullptr);
    pushed_ = false;
    // An empty value of the kind stands for the container where a value is read.
    place(Json(type));
    if (!pushed_) push(Kind::Skipped);
    return true;
}

void MeshCacheReader::place(const Json& value)
{
    if (stack_.empty()) {
        if (value.is_object())
            push(Kind::Document);
        else
            fail(faults_[FormatPart], Check::RootObject, value);
        return;
    }
    Frame& frame = stack_.back();
    switch (frame.kind) {
    case Kind::Document: documentValue(frame, value); break;
    case Kind::Mesh: meshValue(frame, value); break;
    case Kind::List:
    case Kind::Color: listElement(frame, value); break;
    case Kind::Tuple: tupleEntry(frame, value); break;
    case Kind::Material: materialValue(frame, value); break;
    case Kind::Group: groupValue(frame, value); break;
    case Kind::Skipped: break;
    }
}

bool MeshCacheReader::close()
{
    const Frame frame = stack_.back();
    stack_.pop_back();
    switch (frame.kind) {
    case Kind::Tuple: finishTuple(frame); break;
    case Kind::Material: finishMaterial(); break;
    case Kind::Group: finishGroup(); break;
    case Kind::Color: colorCount_ = frame.count; break;
    default: break;
    }
    return true;
}

void MeshCacheReader::documentValue(Frame& frame, const Json& value)
{
    switch (frame.member) {
    case FormatPart: attempt(faults_[FormatPart], Check::Int32, value, [&] { readNumber(value, format_); }); break;
    case MeshPart:
        if (value.is_object()) {
            push(Kind::Mesh);
            break;
        }
        fail(faults_[MeshPart], Check::MeshObject, value);
        break;
    case Groups:
    case Warnings: {
        const Part part = static_cast<Part>(frame.member);
        if (value.is_array()) {
            push(Kind::List, part);
            break;
        }
        failNotAList(faults_[part], partKey(part), value);
        break;
    }
    default: break;
    }
}

void MeshCacheReader::meshValue(Frame& frame, const Json& value)
{
    if (frame.member == kNoMember) return;
    const auto part = static_cast<Part>(frame.member);
    if (part == BoundsWidth || part == BoundsHeight) {
        float& bound = part == BoundsWidth ? result_.mesh.boundsWidth : result_.mesh.boundsHeight;
        attempt(faults_[part], Check::Float, value, [&] { readNumber(value, bound); });
        return;
    }
    if (value.is_array()) {
        push(Kind::List, part);
        return;
    }
    failNotAList(faults_[part], partKey(part), value);
}

void MeshCacheReader::listElement(Frame& frame, const Json& value)
{
    Fault& fault = listFault(frame);
    if (fault) return; // a tree reader stops at a list's first fault
    PreviewMesh& mesh = result_.mesh;
    if (frame.kind == Kind::Color) {
        // Read as the library reads a list of floats: every entry converted, the first four kept.
        attempt(fault, Check::ColorEntry, value, [&] {
            const auto entry = value.get<float>();
            if (frame.count < color_.size()) color_[frame.count] = entry;
        });
        ++frame.count;
        return;
    }
    if (frame.member == GroupEdges || frame.member == GroupTriangles) {
        std::vector<uint32_t>& list = frame.member == GroupEdges ? group_.edgeIndices : group_.triangleIndices;
        uint32_t index = 0;
        if (attempt(fault, Check::Uint32, value, [&] { readNumber(value, index); })) list.push_back(index);
        return;
    }
    switch (frame.part) {
    case Vertices:
    case Edges:
    case Triangles:
    case TriangleEdges:
        if (value.is_array()) {
            push(Kind::Tuple, frame.part);
            return;
        }
        fail(fault, Check::FirstEntry, value); // "cannot use at() with <type>"
        return;
    case Materials:
    case Groups:
        if (value.is_object()) {
            if (frame.part == Materials) {
                material_ = PreviewMaterial{};
                materialNamed_ = false;
                colorMet_ = false;
                colorCount_ = 0;
                materialFaults_ = {};
                push(Kind::Material);
            } else {
                group_ = SemanticGroup{};
                groupFaults_ = {};
                push(Kind::Group);
            }
            return;
        }
        fail(fault, Check::ElementObject, value);
        return;
    case TriangleMaterials: {
        int32_t index = 0;
        if (attempt(fault, Check::OptionalIndex, value, [&] { index = readOptionalIndex(value); }))
            mesh.triangleMaterials.push_back(index);
        return;
    }
    case TriangleClusters:
    case EdgeClusters: {
        std::vector<uint32_t>& list = frame.part == TriangleClusters ? mesh.triangleClusters : mesh.edgeClusters;
        uint32_t cluster = 0;
        if (attempt(fault, Check::Uint32, value, [&] { readNumber(value, cluster); })) list.push_back(cluster);
        return;
    }
    case Warnings: {
        std::string warning;
        if (attempt(fault, Check::Text, value, [&] { warning = value.get<std::string>(); })) {
            requireRecordRoom();
            result_.warnings.push_back(std::move(warning));
        }
        return;
    }
    default: return;
    }
}

void MeshCacheReader::tupleEntry(Frame& frame, const Json& value)
{
    const std::uint32_t entry = frame.count++;
    if (entry >= tupleWidth(frame.part)) return;
    Fault& fault = faults_[frame.part];
    switch (frame.part) {
    case Vertices: attempt(fault, Check::Float, value, [&] { readNumber(value, vertex_[entry]); }); break;
    case TriangleEdges:
        attempt(fault, Check::OptionalIndex, value, [&] { sides_[entry] = readOptionalIndex(value); });
        break;
    default: attempt(fault, Check::Uint32, value, [&] { readNumber(value, corners_[entry]); }); break;
    }
}

void MeshCacheReader::finishTuple(const Frame& frame)
{
    Fault& fault = faults_[frame.part];
    if (fault) return;
    if (frame.count < tupleWidth(frame.part)) {
        // The tree reader asked for the first entry that is missing.
        fail(fault, Check::MissingEntry, Json(frame.count));
        return;
    }
    PreviewMesh& mesh = result_.mesh;
    switch (frame.part) {
    case Vertices:
        // Past the budget the read ends at once: the cache is refused whatever follows.
        if (mesh.vertices.size() >= budget_.vertices) throw std::runtime_error(vertexBudgetRefusal(budget_));
        mesh.vertices.push_back({vertex_[0], vertex_[1], vertex_[2]});
        break;
    case Edges: mesh.edges.push_back({corners_[0], corners_[1]}); break;
    case Triangles: mesh.triangles.push_back({corners_[0], corners_[1], corners_[2]}); break;
    case TriangleEdges: mesh.triangleEdges.push_back(sides_); break;
    default: break;
    }
}

void MeshCacheReader::materialValue(Frame& frame, const Json& value)
{
    switch (frame.member) {
    case MaterialId:
        attempt(materialFaults_[MaterialId], Check::Text, value, [&] { value.get_to(material_.id); });
        break;
    case MaterialName:
        if (attempt(materialFaults_[MaterialName], Check::Text, value, [&] { value.get_to(material_.name); }))
            materialNamed_ = true;
        break;
    case MaterialColor:
        if (value.is_array()) {
            colorMet_ = true;
            push(Kind::Color, Materials, MaterialColor);
            break;
        }
        fail(materialFaults_[MaterialColor], Check::FloatList, value);
        break;
    default: break;
    }
}

void MeshCacheReader::groupValue(Frame& frame, const Json& value)
{
    if (frame.member == kNoMember) return;
    Fault& fault = groupFaults_[frame.member];
    switch (frame.member) {
    case GroupId: attempt(fault, Check::Text, value, [&] { value.get_to(group_.id); }); break;
    case GroupName: attempt(fault, Check::Text, value, [&] { value.get_to(group_.name); }); break;
    case GroupParent: attempt(fault, Check::Text, value, [&] { value.get_to(group_.parentId); }); break;
    case GroupEdges:
    case GroupTriangles:
        if (value.is_array()) {
            push(Kind::List, Groups, frame.member);
            break;
        }
        failNotAList(fault, frame.member == GroupEdges ? "edgeIndices" : "triangleIndices", value);
        break;
    case GroupMinX: attempt(fault, Check::Float, value, [&] { readNumber(value, group_.minX); }); break;
    case GroupMinY: attempt(fault, Check::Float, value, [&] { readNumber(value, group_.minY); }); break;
    case GroupMaxX: attempt(fault, Check::Float, value, [&] { readNumber(value, group_.maxX); }); break;
    case GroupMaxY: attempt(fault, Check::Float, value, [&] { readNumber(value, group_.maxY); }); break;
    default: break;
    }
}

void MeshCacheReader::finishMaterial()
{
    if (!elementRead(materialFaults_, faults_[Materials])) return;
    if (!materialNamed_) material_.name = material_.id;
    if (colorMet_ && colorCount_ == color_.size()) material_.baseColor = {color_[0], color_[1], color_[2], color_[3]};
    requireRecordRoom();
    result_.mesh.materials.push_back(std::move(material_));
}

void MeshCacheReader::finishGroup()
{
    if (!elementRead(groupFaults_, faults_[Groups])) return;
    requireRecordRoom();
    result_.semanticGroups.push_back(std::move(group_));
}

MeshCacheRead MeshCacheReader::finish()
{
    if (faults_[FormatPart]) {
        result_ = {};
        return {MeshCacheReadStatus::Invalid, faultMessage(*faults_[FormatPart])};
    }
    if (format_ != kProceduralMeshCacheFormat) {
        result_ = {};
        return {MeshCacheReadStatus::UnsupportedFormat, {}};
    }
    if (!meshMet_ && !faults_[MeshPart]) {
        try {
            (void)Json::object().at("mesh");
        } catch (const std::exception& error) {
            faults_[MeshPart] = madeFault(error.what());
        }
    }
    const bool meshRead = std::none_of(faults_.begin() + MeshPart, faults_.begin() + IndicesPart,
                                       [](const Fault& fault) { return fault.has_value(); });
    if (meshRead) {
        try {
            requireMeshIndices(result_.mesh);
        } catch (const std::exception& error) {
            faults_[IndicesPart] = madeFault(error.what());
        }
    }
    for (std::size_t part = 0; part < PartCount; ++part) {
        if (!faults_[part]) continue;
        const std::string message = faultMessage(*faults_[part]);
        // What a tree reader would not have reached goes: it reads the parts in order.
        for (std::size_t later = part + 1; later < PartCount; ++later)
            clearPart(later);
        return {MeshCacheReadStatus::Invalid, message};
    }
    return {};
}

} // namespace

std::string meshCacheBudgetRefusal(const ProceduralGenerationResult& result, const MeshCacheBudget& budget)
{
    if (result.mesh.vertices.size() > budget.vertices) return vertexBudgetRefusal(budget);
    const std::size_t records = result.mesh.materials.size() + result.semanticGroups.size() + result.warnings.size();
    if (records > budget.records) return recordBudgetRefusal(budget);
    return {};
}

MeshCacheRead readMeshCacheDocument(std::streambuf& bytes, std::uint64_t maxBytes, ProceduralGenerationResult& result,
                                    const MeshCacheBudget& budget)
{
    BoundedBytes input(bytes, maxBytes);
    try {
        MeshCacheReader reader(result, input, budget);
        {
            // The reader holds scalars and empty containers of the library, never a tree, and fills
            // plain lists: the load budget may refuse inside the parse.
            const LoadBudgetRefusalSection refusable;
            Json::sax_parse(BoundedByteIterator(input), BoundedByteIterator(), &reader, Json::input_format_t::json,
                            true, false);
        }
        if (input.exceeded()) {
            result = {};
            return {MeshCacheReadStatus::TooLarge, {}};
        }
        return reader.finish();
    } catch (const std::exception& error) {
        result = {};
        if (input.exceeded()) return {MeshCacheReadStatus::TooLarge, {}};
        try {
            return {MeshCacheReadStatus::Invalid, error.what()};
        } catch (...) {
        }
    } catch (...) {
        result = {};
    }
    return {MeshCacheReadStatus::Invalid, {}};
}

} // namespace kavro_engine
