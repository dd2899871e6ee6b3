#include "cover/picture/kind_names.h"

#include <gtest/gtest.h>

// Every list of kinds the program shows is made from one table; these are
// the texts people see, which must read exactly so.
TEST(PictureKindNames, ListsReadAsShown)
{
    EXPECT_EQ(cover::picture::kindsInWords(false), "JPEG, PNG, WebP, BMP, GIF, icon, cursor or PCX");
    EXPECT_EQ(cover::picture::kindsInWords(true), "JPEG, PNG, WebP, BMP, GIF, PCX, icon (.ico) or cursor (.cur)");
    EXPECT_EQ(cover::picture::kindLetters(), "JPEG、PNG、WebP、BMP、GIF、ICO、CUR、PCX");
    EXPECT_EQ(cover::picture::dialogFilter(),
              "图片文件|*.jpg;*.jpeg;*.jpe;*.jfif;*.png;*.webp;*.bmp;*.dib;*.gif;*.ico;*.cur;*.pcx"
              "|JPEG 图片 (*.jpg *.jpeg *.jpe *.jfif)|*.jpg;*.jpeg;*.jpe;*.jfif"
              "|PNG 图片 (*.png)|*.png"
              "|WebP 图片 (*.webp)|*.webp"
              "|BMP 图片 (*.bmp *.dib)|*.bmp;*.dib"
              "|GIF 图片 (*.gif)|*.gif"
              "|图标 (*.ico)|*.ico"
              "|光标 (*.cur)|*.cur"
              "|PCX 图片 (*.pcx)|*.pcx"
              "|所有文件 (*)|*");
}
