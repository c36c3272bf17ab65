/*
 * Checks head parsing and the choice of body limit as plain function calls, with no listener or
 * socket.
 */
#include "core/ingress/request.h"

#include <gtest/gtest.h>

namespace {

TEST(IngressHead, ReadsMethodPathLengthAndBrowserMarks) {
    // A tab and a no-break space separate the parts, the path loses its trailing slash, and header
    // names and the NONE value match in any case.
    auto head = ingress::parse_request_head(
        "POST\t/api/full_sync/ \u00a0HTTP/1.1\r\nCONTENT-LENGTH:  12 \r\nSec-Fetch-Site: NONE");
    ASSERT_TRUE(head) << head.error().text;
    EXPECT_EQ(head->method, "POST");
    EXPECT_EQ(head->path, "/api/full_sync");
    EXPECT_EQ(head->content_length, 12u);
    EXPECT_FALSE(head->from_browser);
    EXPECT_TRUE(ingress::parse_request_head("GET / HTTP/1.1\r\norigin: x")->from_browser);
}

TEST(IngressHead, BodyLimitsByRoute) {
    EXPECT_EQ(ingress::body_limit_for("POST", "/api/full_sync"), 67108864u);
    EXPECT_EQ(ingress::body_limit_for("POST", "/api/sync_db"), 67108864u);
    EXPECT_EQ(ingress::body_limit_for("POST", "/api/print_job"), 1048576u);
    EXPECT_FALSE(ingress::body_limit_for("GET", "/api/print_job"));
    // The route must match exactly: a query string makes it another path.
    EXPECT_FALSE(ingress::body_limit_for("POST", "/api/print_job?x=1"));
}

}  // namespace
