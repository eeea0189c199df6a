// The custom mutator of the stored-tree targets: it damages a container's
// structure (an object replaced by a reference to another one, to an
// enclosing one or to none, objects copied over others, wrong lengths and
// counts), keeping the enclosing body lengths consistent so the damage
// reaches the checks behind them; plain byte mutations are mixed in.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// One object of the container: its bytes, the offset of its body length (0
// when it has none) and the objects found inside its body.
struct Span {
    std::size_t start = 0, end = 0, lengthAt = 0;
    int parent = -1;
    bool real = false;  // written with a class: it gets an id when read
};

class Container {
public:
    explicit Container(std::vector<std::uint8_t> bytes) : b_(std::move(bytes)) { Scan(); }
    std::vector<std::uint8_t>& Bytes() { return b_; }
    std::vector<Span>& Spans() { return spans_; }
    int Objects() const { return ids_; }

    // Replaces span `i` by `with`, keeping the enclosing lengths right.
    void Replace(int i, const std::vector<std::uint8_t>& with) {
        const Span s = spans_[std::size_t(i)];
        const long delta = long(with.size()) - long(s.end - s.start);
        b_.erase(b_.begin() + long(s.start), b_.begin() + long(s.end));
        b_.insert(b_.begin() + long(s.start), with.begin(), with.end());
        for (int p = s.parent; p >= 0; p = spans_[std::size_t(p)].parent) {
            std::uint32_t length;
            std::memcpy(&length, &b_[spans_[std::size_t(p)].lengthAt], 4);
            length = std::uint32_t(long(length) + delta);
            std::memcpy(&b_[spans_[std::size_t(p)].lengthAt], &length, 4);
        }
    }
    std::vector<std::uint8_t> BytesOf(int i) const {
        const Span& s = spans_[std::size_t(i)];
        return {b_.begin() + long(s.start), b_.begin() + long(s.end)};
    }

private:
    bool U8(std::size_t at, std::size_t limit, std::uint8_t& v) const {
        if (at + 1 > limit) return false;
        v = b_[at];
        return true;
    }
    bool U32(std::size_t at, std::size_t limit, std::uint32_t& v) const {
        if (at + 4 > limit) return false;
        std::memcpy(&v, &b_[at], 4);
        return true;
    }

    // An object at `at` ending by `limit`: its span index, or -1.
    int Object(std::size_t at, std::size_t limit, int parent, bool strict) {
        std::uint8_t kind;
        if (!U8(at, limit, kind)) return -1;
        Span s;
        s.start = at;
        s.parent = parent;
        std::size_t p = at + 1;
        if (kind == 0 || kind == 1) {
            if (!strict) return -1;  // too common to find by guessing
            s.end = p + (kind == 1 ? 4 : 0);
            if (s.end > limit) return -1;
            spans_.push_back(s);
            return int(spans_.size() - 1);
        }
        if (kind == 2) {
            std::uint32_t index;
            if (!U32(p, limit, index) || index >= std::uint32_t(classes_)) return -1;
            p += 4;
        } else if (kind == 3) {
            if (p + 2 > limit) return -1;
            std::uint16_t len;
            std::memcpy(&len, &b_[p], 2);
            if (len == 0 || len > 128 || p + 2 + len > limit) return -1;
            for (std::size_t k = 0; k < len; ++k) {
                const std::uint8_t c = b_[p + 2 + k];
                if (!(std::isalnum(c) || c == '_' || c == ':')) return -1;
            }
            p += 2 + len;
            ++classes_;
        } else {
            return -1;
        }
        std::uint32_t length;
        if (!U32(p, limit, length) || p + 4 + length > limit) return -1;
        s.lengthAt = p;
        s.end = p + 4 + length;
        s.real = true;
        ++ids_;
        spans_.push_back(s);
        const int self = int(spans_.size() - 1);
        // Objects inside the body, found by their shape.
        for (std::size_t q = p + 4; q < s.end;) {
            const int child = Object(q, s.end, self, false);
            q = child >= 0 ? spans_[std::size_t(child)].end : q + 1;
        }
        return self;
    }

    void Scan() {
        std::size_t p = 8;
        const std::size_t n = b_.size();
        while (p < n) {
            const std::uint8_t record = b_[p++];
            if (record == 'R') {
                std::uint32_t count;
                if (!U32(p, n, count) || count > n) return;
                p += 4 + std::size_t(count) * 2;
            } else if (record == 'F') {
                p += 4;
            } else {
                return;
            }
            const int top = Object(p, n, -1, true);
            if (top < 0) return;
            p = spans_[std::size_t(top)].end;
        }
    }

    std::vector<std::uint8_t> b_;
    std::vector<Span> spans_;
    int classes_ = 0;
    int ids_ = 0;
};

std::vector<std::uint8_t> Reference(std::uint32_t id) {
    std::vector<std::uint8_t> r{1, 0, 0, 0, 0};
    std::memcpy(&r[1], &id, 4);
    return r;
}

// An enclosing object's id: a reference to it makes an object contain itself.
std::uint32_t AncestorId(Container& c, int i) {
    std::uint32_t id = 0;
    std::vector<int> ancestors;
    for (int p = c.Spans()[std::size_t(i)].parent; p >= 0; p = c.Spans()[std::size_t(p)].parent) ancestors.push_back(p);
    if (ancestors.empty()) return 0;
    const int target = ancestors[ancestors.size() / 2];
    for (int k = 0; k < target; ++k) id += c.Spans()[std::size_t(k)].real;
    return id;
}

void Damage(Container& c, std::mt19937& random) {
    auto& spans = c.Spans();
    auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    const int i = int(pick(spans.size()));
    switch (pick(6)) {
    case 0:  // a reference to an enclosing object
        c.Replace(i, Reference(AncestorId(c, i)));
        break;
    case 1:  // a reference to any object, or to one that does not exist
        c.Replace(i, Reference(std::uint32_t(pick(std::size_t(c.Objects()) + 2))));
        break;
    case 2:  // no object
        c.Replace(i, {0});
        break;
    case 3:  // another object's bytes in its place
        c.Replace(i, c.BytesOf(int(pick(spans.size()))));
        break;
    case 4: {  // a wrong body length
        const Span& s = spans[std::size_t(i)];
        if (!s.lengthAt) break;
        std::uint32_t length;
        std::memcpy(&length, &c.Bytes()[s.lengthAt], 4);
        static const long kDelta[] = {-4, -1, 1, 4};
        length = std::uint32_t(long(length) + kDelta[pick(4)]);
        std::memcpy(&c.Bytes()[s.lengthAt], &length, 4);
        break;
    }
    default: {  // a count, id or number in a body set to an edge value
        const Span& s = spans[std::size_t(i)];
        if (!s.lengthAt || s.end - s.lengthAt < 8) break;
        const std::size_t at = s.lengthAt + 4 + pick(s.end - s.lengthAt - 7);
        static const std::uint32_t kValues[] = {0, 1, 2, 0x7fffffff, 0x80000000, 0xffffffff, 255, 65536};
        const std::uint32_t value = kValues[pick(std::size(kValues))];
        std::memcpy(&c.Bytes()[at], &value, 4);
    }
    }
}

}  // namespace

// Weak: the replay build has no libFuzzer and never mutates.
extern "C" __attribute__((weak)) std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
    std::mt19937 random(seed);
    if (random() % 3 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    Container c(std::vector<std::uint8_t>(data, data + size));
    if (c.Spans().empty()) return LLVMFuzzerMutate(data, size, maxSize);
    for (int n = 1 + int(random() % 2); n > 0 && !c.Spans().empty(); --n) {
        Damage(c, random);
        c = Container(std::move(c.Bytes()));
    }
    std::vector<std::uint8_t>& out = c.Bytes();
    if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}
