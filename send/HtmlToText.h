#pragma once
// A plain-text rendering of an HTML body: comments out, a few tags and entities turned
// into line breaks and letters, every remaining tag dropped.
#include <string>
#include <string_view>

std::string HtmlToText(std::string_view html);
