/*
 * Builds the generated C header and the reference C source from the menu rows. Rows come from the
 * table through menu_table_rows, and menu_glyph_bytes gives the glyph data size for the caller's
 * check. menu_header_text emits the include guard and externs, then one glyph array per row
 * through menu_glyph_array, then the menu_t table of ORVA_MENU entries and the _init and _deal
 * wrappers. menu_reference_text emits a task loop and one handler stub per row that draws its
 * caption array. Captions are GB-encoded before counting and rendering, so the counts and the
 * drawn glyphs come from the same bytes.
 */
#include "menugen.h"

#include "textcodec.h"

#include <QTableWidget>

QString menu_guard(const QString &name)
{
    // Example: "main" gives "_MAIN_H_". The name is upper-cased as it stands, with no other
    // changes.
    return QLatin1Char('_') + name.toUpper() + QLatin1String("_H_");
}

MenuRows menu_table_rows(const QTableWidget *table)
{
    MenuRows rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem *func = table->item(r, 0);
        const QTableWidgetItem *caption = table->item(r, 1);
        // Reading stops at the first row missing either cell, so rows after a gap are ignored. A
        // present but empty comment cell still sets hasComment.
        if (!func || func->text().isEmpty() || !caption || caption->text().isEmpty())
            break;
        MenuRow row;
        row.func = func->text();
        row.caption = caption->text();
        if (const QTableWidgetItem *comment = table->item(r, 2)) {
            row.comment = comment->text();
            row.hasComment = true;
        }
        rows.append(row);
    }
    return rows;
}

qint64 menu_glyph_bytes(const MenuRows &rows, const GlyphSettings &settings)
{
    qint64 total = 0;
    for (const MenuRow &row : rows)
        total += font_array_byte_count(settings, font_glyph_count(toGb(row.caption)));
    return total;
}

QString menu_glyph_array(const MenuRow &row, const GlyphSettings &settings,
                         GlyphRenderer &renderer)
{
    const QByteArray bytes = toGb(row.caption);
    const int count = font_glyph_count(bytes);
    const QString w = QString::number(settings.glyphWidth);
    const QString h = QString::number(settings.glyphHeight);
    const QString bpr = QString::number(settings.bytesPerRow());

    QString text = QStringLiteral("\nstatic ");
    // The arguments fill in order h, count, bpr and name, so %1 is the height, %2 the glyph count,
    // %3 the bytes per row and %4 the name. Example: func "run", two glyphs, height 16, two bytes
    // per row gives "run_name[2*2*16]".
    text += QStringLiteral("unsigned char const %4[%2*%3*%1]")
                .arg(h, QString::number(count), bpr, row.func + QLatin1String("_name"));
    text += QLatin1String("= //") + row.caption;
    // Here %1 is the width, %2 the height, %3 the total from font_array_byte_count and %4
    // bytesPerRow.
    text += QStringLiteral("  \r\n{\r\n    //共%3个字节，一行占用(%1+7)/8=%4个字节，共%2行。\r\n")
                .arg(w, h, QString::number(font_array_byte_count(settings, count)), bpr);
    // Each glyph split from the caption bytes is rendered by the shared renderer and formatted as
    // one block, in caption order.
    for (const QByteArray &glyph : font_glyph_split(bytes))
        text += font_glyph_block(glyph, renderer.render(glyph));
    text += QLatin1String("};\r\n");
    return text;
}

QString menu_header_text(const QString &name, const MenuRows &rows,
                         const GlyphSettings &settings, GlyphRenderer &renderer)
{
    const QString guard = menu_guard(name);
    QString t;
    t += QStringLiteral("//声明：本代码由青岚多功能软件自动生成，请勿修改。 \r\n");
    t += QLatin1String("\n#ifndef ") + guard;
    t += QLatin1String("\n#define ") + guard;
    t += QLatin1String("\n\n#include \"common.h\"\n#include \"include.h\"\n#include \"ORVA_menu.h\"\n"
                       "\nextern void        ")
         + name + QLatin1String("_init(void);\nextern result_e    ") + name
         + QLatin1String("_deal(void);\nextern void        menu_init(Site_t site,menu_t *menu,"
                         "uint8 tab,uint8 new_tab,uint8 max_tab);\n");
    t += QStringLiteral("\n\n/***************************************** 下列为用户函数配置  "
                        "**************************************/");
    for (const MenuRow &row : rows)
        t += QLatin1String("\nextern result_e ") + row.func + QLatin1String("(void);");
    t += QLatin1Char('\n');
    // The arrays come before the menu_t table because each ORVA_MENU entry refers to its row's
    // <func>_name array.
    for (const MenuRow &row : rows)
        t += menu_glyph_array(row, settings, renderer);
    t += QLatin1String("\n\nstatic menu_t   ") + name + QStringLiteral("[] =   //菜单函数数组\n{");
    for (const MenuRow &row : rows)
        t += QLatin1String("\n    ORVA_MENU(") + row.func + QLatin1String("_name,") + row.func
             + QLatin1String("),");
    t += QLatin1String("\n};");
    t += QStringLiteral("\n/****************************************下列为菜单函数配置"
                        "************************************/");
    t += QLatin1String("\nstatic Site_t ") + name + QLatin1String("_site = {0,0};");
    // _max is ARR_SIZE of the table, so it always equals the number of rows emitted above.
    t += QLatin1String("\nstatic uint8 ") + name + QLatin1String("_max =    ARR_SIZE( ") + name
         + QLatin1String(" );");
    t += QLatin1String("\nstatic uint8 ") + name + QLatin1String("_new =  0;");
    // _init passes _new twice by value, while _deal below passes _new by value and by address.
    t += QLatin1String("\n\n\nstatic void ") + name
         + QLatin1String("_init(void)\n{\n    menu_init(") + name + QLatin1String("_site,") + name
         + QLatin1Char(',') + name + QLatin1String("_new,") + name + QLatin1String("_new,") + name
         + QLatin1String("_max);\n}\n");
    t += QLatin1String("\n\nstatic result_e ") + name
         + QLatin1String("_deal(void)\n{\n    return  menu_deal(") + name + QLatin1String("_site,")
         + name + QLatin1Char(',') + name + QLatin1String("_new,&") + name
         + QLatin1String("_new,") + name + QLatin1String("_max);\n}");
    // _task is only declared here; menu_reference_text gives a body for it.
    t += QLatin1String("\n\nextern void ") + name + QLatin1String("_task(void);");
    t += QLatin1String("\n\n#endif   //#ifndef") + guard;
    return t;
}

// Uses only names, not glyph data. The task includes <name>.h, calls the header's _init and _deal,
// returns on RESULT_INIT and starts over on RESULT_TO_MENU. Each handler stub clears the LCD,
// draws its <func>_name array and returns RESULT_TO_MENU when key A goes down.
QString menu_reference_text(const QString &name, const MenuRows &rows)
{
    QString t;
    t += QStringLiteral("  //可供参考的菜单函数模版\r\n");
    t += QLatin1String("\n#include \"") + name + QLatin1String(".h\"\n");
    t += QLatin1String("\nvoid ") + name + QLatin1String("_task(void)");
    t += QLatin1String("\n{");
    t += QLatin1String("\n    result_e result;");
    t += QLatin1String("\n    KEY_MSG_t keymsg;");
    t += QLatin1String("\nMAIN_INIT:");
    t += QStringLiteral("\n    while(get_key_msg(&keymsg) == 1);      //清空按键消息");
    t += QStringLiteral("\n\n    LCD_clear(BCOLOUR);                     //清屏");
    t += QLatin1String("\n\n    ") + name
         + QStringLiteral("_init();                       //菜单初始化");
    t += QLatin1String("\n    while(1)");
    t += QLatin1String("\n    {");
    t += QLatin1String("\n        result = ") + name + QLatin1String("_deal();");
    t += QLatin1String("\n        if(result == RESULT_INIT )");
    t += QLatin1String("\n        {");
    t += QLatin1String("\n            //LCD_init();");
    t += QStringLiteral("\n            return ;      //直接退出后，会重新进来");
    t += QLatin1String("\n        }");
    t += QLatin1String("\n        else if(result == RESULT_TO_MENU )");
    t += QLatin1String("\n        {");
    t += QLatin1String("\n            goto MAIN_INIT;");
    t += QLatin1String("\n        }");
    t += QLatin1String("\n    }");
    t += QLatin1String("\n}");
    for (const MenuRow &row : rows) {
        t += QLatin1String("\n\n/*************************************************************"
                           "**************************************/");
        t += QLatin1String("\n\nresult_e ") + row.func + QLatin1String("(void)\n{");
        t += QStringLiteral("\n   Site_t site     = {0, 0};                           "
                            "//显示图像左上角位置\n");
        t += QLatin1String("\n\n   KEY_MSG_t keymsg;");
        t += QStringLiteral("\n   while(get_key_msg(&keymsg) == 1);                   //清空按键消息");
        t += QStringLiteral("\n\n   LCD_clear(BCOLOUR);                                 //清屏");
        t += QLatin1String("\n   LCD_FSTR_CH(site,") + row.func
             + QStringLiteral("_name,FCOLOUR,BCOLOUR);     //显示菜单文字");
        t += QStringLiteral("\n\n   //任务初始化【用户自行补充】");
        t += QLatin1String("\n\n   while(1)\n    {");
        t += QStringLiteral("\n      //任务循环执行内容【用户自行补充】");
        t += QStringLiteral("\n\n\n      //任务按键处理");
        t += QStringLiteral("\n      while(get_key_msg(&keymsg) == 1)               // 按键处理");
        t += QLatin1String("\n      {");
        t += QStringLiteral("\n          if((keymsg.status == KEY_DOWN) && (keymsg.key == KEY_A ))"
                            "       //A 键 按下时退出");
        t += QLatin1String("\n          {");
        t += QStringLiteral("\n              //任务退出处理【用户自行补充】");
        t += QLatin1String("\n\n              return  RESULT_TO_MENU;");
        t += QLatin1String("\n          }");
        t += QStringLiteral("\n          //其他的按键处理【用户自行补充】");
        t += QLatin1String("\n          ");
        t += QLatin1String("\n          ");
        t += QLatin1String("\n      }");
        t += QLatin1String("\n   }");
        t += QLatin1String("\n}");
    }
    return t;
}
