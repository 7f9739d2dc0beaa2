// The pages of the reports are mustache templates (templates/ beside each tool), built into
// the tool by embed.cmake and filled by mstch with data the tool gathers.
#pragma once

#include "text.h"

#include <mstch/mstch.hpp>

#include <map>
#include <string>

namespace templates {

// The template `name` of `sources` filled with `data`, the others its partials. Every
// {{value}} goes through text::Html, ours, not mstch's own escape: bytes that are not UTF-8 and
// control characters are made valid, & < > " escaped, and nothing else changed (mstch's would
// also write ' and / as entities). So the data holds plain text, never markup, and no template
// writes a value unescaped ({{{value}}}).
inline std::string Render(const std::map<std::string, std::string>& sources, const std::string& name,
                          const mstch::node& data)
{
    mstch::config::escape = text::Html;
    return mstch::render(sources.at(name), data, sources);
}

}  // namespace templates
