#pragma once

#include <QHash>

#include <cstddef>
#include <list>
#include <optional>
#include <utility>

namespace tervo::db {

/// A map of bounded size that drops the entry used longest ago. Not thread-safe:
/// each cache belongs to one connection, which `Database` serialises.
template <typename K, typename V>
class LruCache {
public:
    explicit LruCache(std::size_t capacity) : m_capacity(capacity ? capacity : 1) {}

    /// The value of `key`, now the most recently used; nullptr when absent.
    V *find(const K &key)
    {
        const auto it = m_index.constFind(key);
        if (it == m_index.cend())
            return nullptr;
        m_order.splice(m_order.begin(), m_order, *it);
        return &m_order.front().second;
    }

    /// Stores `value` under `key` (replacing an older one). Returns the value
    /// the bound pushed out, if any, for the owner to release.
    std::optional<V> insert(const K &key, V value)
    {
        std::optional<V> dropped = take(key);
        if (!dropped && m_order.size() >= m_capacity) {
            dropped = std::move(m_order.back().second);
            m_index.remove(m_order.back().first);
            m_order.pop_back();
        }
        m_order.emplace_front(key, std::move(value));
        m_index.insert(key, m_order.begin());
        return dropped;
    }

    /// Removes `key`, handing its value back.
    std::optional<V> take(const K &key)
    {
        const auto it = m_index.constFind(key);
        if (it == m_index.cend())
            return std::nullopt;
        std::optional<V> value(std::move((*it)->second));
        m_order.erase(*it);
        m_index.erase(it);
        return value;
    }

    template <typename F>
    void forEach(F &&visit) const
    {
        for (const Entry &e : m_order)
            visit(e.second);
    }

    void clear()
    {
        m_index.clear();
        m_order.clear();
    }
    std::size_t size() const { return m_order.size(); }
    std::size_t capacity() const { return m_capacity; }

private:
    using Entry = std::pair<K, V>;
    std::size_t m_capacity;
    std::list<Entry> m_order;  // most recently used first
    QHash<K, typename std::list<Entry>::iterator> m_index;
};

} // namespace tervo::db
