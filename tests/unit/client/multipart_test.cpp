// The in-memory multipart body.
#include "client/multipart.h"

#include <gtest/gtest.h>

#include "run_vx.h"

namespace vx::client {
namespace {

TEST(Multipart, EscapesNamesAndKeepsPartsInOrder) {
  test::TempDir dir;
  auto a = dir.write("a", "AAA");
  auto b = dir.write("b", "B");
  auto body =
      buildMultipart({{"space_id", "team"}}, {a.string(), b.string()}, {"q\"\\.txt", "line\nbreak\r.txt"});
  ASSERT_TRUE(body) << body.error().message;
  const std::string& bytes = body->bytes;
  const std::string boundary = body->boundary;
  EXPECT_EQ(bytes,
            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"space_id\"\r\n\r\nteam\r\n" + "--" +
                boundary +
                "\r\nContent-Disposition: form-data; name=\"files\"; filename=\"q\\\"\\\\.txt\"\r\n" +
                "Content-Type: application/octet-stream\r\n\r\nAAA\r\n" + "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"files\"; filename=\"line%0Abreak%0D.txt\"\r\n" +
                "Content-Type: application/octet-stream\r\n\r\nB\r\n" + "--" + boundary + "--\r\n");
  EXPECT_EQ(body->contentType(), "multipart/form-data; boundary=" + boundary);
}

TEST(Multipart, MissingFileSendsNothing) {
  auto body = buildMultipart({}, {"/nonexistent/x"}, {"x"});
  ASSERT_FALSE(body);
  EXPECT_TRUE(body.error().message.starts_with("open file /nonexistent/x: ")) << body.error().message;
}

}  // namespace
}  // namespace vx::client
